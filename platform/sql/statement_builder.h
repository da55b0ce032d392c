// Assembles a select statement from its clauses. Names and expressions are taken as they stand and
// are never quoted, so they must not come from a client. Values belong in the conditions.
#pragma once

#include <string>

#include "platform/base/export.h"
#include "platform/base/text.h"
#include "platform/sql/sql_text.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API ISAStatement {
 public:
  virtual ~ISAStatement() = default;
  virtual SqlText GetSQLStatement() const = 0;
};

class ZOVORU_PLATFORM_API SASelectStatment : public ISAStatement {
 public:
  void AddTable(const std::string& table) { m_tables.push_back(table); }
  void AddField(const std::string& expression) { m_fields.push_back(expression); }
  void AddField(const std::string& column, const std::string& table);
  void AddCondition(const SACondition& condition) { m_condition = allOf({m_condition, condition}); }
  void AddGroupBy(const std::string& expression) { m_groupBy.push_back(expression); }

  SqlText GetSQLStatement() const override;

 private:
  StringList m_tables;
  StringList m_fields;
  SACondition m_condition;
  StringList m_groupBy;
};

}  // namespace Zovoru
