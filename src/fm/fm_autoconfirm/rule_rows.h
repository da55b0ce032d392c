// What the writers of the rule table share.
#pragma once

#include <cstdint>
#include <string>

#include "fm/auto_acknowledge.h"
#include "platform/sql/guard.h"
#include "src/fm/fm_autoconfirm/condition_text.h"

namespace Zovoru {

// The rule that the loading stores for a level without one: inactive, for every type.
AutoAckAttr_t levelRule(int32_t level);
// In place of any owners that the rules' rows have left behind. On the caller's transaction.
// Throws SAException.
[[nodiscard]] int32_t addOwnerlessRelations(SAConnection& db, const AutoAckAttrList& rules,
                                            const char* operation);

// Throws SAException.
[[nodiscard]] inline int32_t insertRuleRows(SAConnection& db, const std::string& table,
                                            const AutoAckAttrList& rules) {
  SACommand insert(db,
                   "insert into " + table + " values (:ruleId,:active,:ackType,:condition,:memo)");
  for (const AutoAckAttr_t& rule : rules) {
    insert.Execute(rule.RuleId, rule.Active, rule.AckType, Clob{ackCondToString(rule.AckCond)},
                   rule.Memo);
    if (insert.RowsAffected() < 1) {
      traceError("Error occured when execute SQL : \"%s\"!", insert.CommandText());
      return Result::Fail;
    }
  }
  return Result::Ok;
}

}  // namespace Zovoru
