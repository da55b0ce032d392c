/*
 * Joins the collected clauses into one select, whose bound values all come from the condition;
 * empty where and group by parts are left out.
 */
#include "platform/sql/statement_builder.h"

namespace Zovoru {

void SASelectStatment::AddField(const std::string& column, const std::string& table) {
  AddField(table + "." + column);
}

SqlText SASelectStatment::GetSQLStatement() const {
  SqlText sql = "select " + List2String(m_fields, ", ") + " from " + List2String(m_tables, ", ");
  if (!m_condition.empty()) sql += " where " + m_condition;
  if (!m_groupBy.empty()) sql += " group by " + List2String(m_groupBy, ", ");
  return sql;
}

}  // namespace Zovoru
