/*
 * Stores, deletes and looks up the owner of a rule, found by function type and rule id together.
 * Adding and deleting share forEachRow, which repeats one statement for the rows inside a
 * transaction on the caller's connection. Their errors come back as codes, so the caller must
 * check the result to stop its own transaction.
 */
#include "platform/tables/rule_relation.h"

#include "platform/sql/guard.h"

namespace Zovoru {
namespace {

// Runs the statement once for each row, as one change.
template <class Execute>
int32_t forEachRow(SAConnection& db, const char* sql, const FuncRuleRelationList& rows,
                   Execute execute) {
  // With no rows, no transaction is opened and no statement is sent.
  if (rows.empty()) return Result::Ok;
  return inTransaction(db, [&](SAConnection&) {
    SACommand command(db, sql);
    for (const FuncRuleRelation_t& row : rows) execute(command, row);
    return Result::Ok;
  });
}

}  // namespace

const CFuncRuleRelationMgr* CFuncRuleRelationMgr::instance() {
  static const CFuncRuleRelationMgr manager;
  return &manager;
}

int32_t CFuncRuleRelationMgr::addRecordEx(SAConnection& db,
                                          const FuncRuleRelationList& rows) const {
  return reportingErrors("CFuncRuleRelationMgr::addRecordEx", Result::InsertFailed, [&] {
    return forEachRow(db, "insert into tbl_func_rule_relation values (:type, :rule, :function)",
                      rows, [](SACommand& insert, const FuncRuleRelation_t& row) {
                        // Follows the column order of the table, type before rule id, which
                        // differs from the field order of the struct.
                        insert.Execute(row.FuncType, row.RuleID, row.FuncID);
                      });
  });
}

int32_t CFuncRuleRelationMgr::delRecordEx(SAConnection& db,
                                          const FuncRuleRelationList& rows) const {
  return reportingErrors("CFuncRuleRelationMgr::delRecordEx", Result::DeleteFailed, [&] {
    return forEachRow(
        db, "delete from tbl_func_rule_relation where FuncType = :type and RuleID = :rule", rows,
        [](SACommand& remove, const FuncRuleRelation_t& row) {
          remove.Execute(row.FuncType, row.RuleID);
        });
  });
}

int32_t CFuncRuleRelationMgr::queryRecordByRuleID(const std::string& funcType, int32_t ruleId,
                                                  FuncRuleRelation_t& row) const {
  constexpr const char* kOperation = "CFuncRuleRelationMgr::queryRecordByRuleID";
  return withConnection(kOperation, Result::SelectFailed, [&](SAConnection& db) {
    // Both columns are needed, because rule 5 of one family and rule 5 of another are different
    // rules.
    SACommand select(
        db, "select FuncID from tbl_func_rule_relation where FuncType = :type and RuleID = :rule");
    select.Execute(funcType, ruleId);
    // `row` keeps its old value when nothing is found.
    if (!select.FetchNext()) return Result::RecordNotHeld;
    row = {ruleId, funcType, select.Field(1).asString()};
    return Result::Ok;
  });
}

}  // namespace Zovoru
