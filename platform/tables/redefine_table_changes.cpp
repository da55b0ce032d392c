/*
 * Adds, rewrites and deletes redefinition rules together with their NE rows and relation rows. The
 * three list operations pass a function for one rule to changeEach, which runs it for each item
 * inside one transaction and then sorts the items by their codes. delByNE works on the tables
 * directly instead, and either completes or changes nothing. Callers can join both ways with a
 * follow-up that runs last in the same transaction.
 */
#include <vector>

#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/sql/tools.h"
#include "platform/tables/internal/redefine_rows.h"
#include "platform/tables/redefine_table.h"
#include "platform/tables/rule_relation.h"

namespace Zovoru {
namespace {

// The values go in by position, so their order must match the table's columns and the field
// numbers in ruleOfRow. The rule's ids must be free, which is why rewriteRule deletes first.
int32_t insertRule(SAConnection& db, const OwnedRedefineAttr& owned) {
  const CAlarmRedefineAttr& rule = owned.Rule;
  executeSql(db,
             "insert into tbl_alarm_redefine values (:rule, :type, :newLevel, :oldLevel, :newType, "
             ":oldType, :allNetwork, :active, :neType, :alarm, :newName, :oldName, :remarks, "
             ":timeFirst, :timeSecond)",
             rule.m_RuleID, rule.m_Type, rule.m_NewLevel, rule.m_OldLevel, rule.m_NewType,
             rule.m_OldType, int64_t{rule.m_IsAllNetwork}, int64_t{rule.m_Active},
             rule.m_AlarmInfo.NEType, rule.m_AlarmInfo.AlarmID, rule.m_NewName, rule.m_OldName,
             rule.m_Remarks, rule.m_TimeCondFirst, rule.m_TimeCondSecond);
  SACommand insertNE(db, "insert into tbl_alarm_redefine_ne values (:rule, :fdn)");
  for (const std::string& fdn : rule.m_NEs) insertNE.Execute(rule.m_RuleID, fdn);
  // The relation's code becomes the result, so a rule whose owner cannot be recorded counts as
  // failed.
  return CFuncRuleRelationMgr::instance()->addRecordEx(
      db, FuncRuleRelation_t{rule.m_RuleID, FuncType::Redefine, owned.FuncID});
}

// Goes by the rule id alone. The count of deleted rule rows tells whether the rule was stored, and
// if not, the NE and relation rows are left alone.
int32_t deleteRule(SAConnection& db, const CAlarmRedefineAttr& rule) {
  if (executeSql(db, "delete from tbl_alarm_redefine where RuleID = :rule", rule.m_RuleID) == 0) {
    return Result::NothingToDelete;
  }
  executeSql(db, "delete from tbl_alarm_redefine_ne where RuleID = :rule", rule.m_RuleID);
  return CFuncRuleRelationMgr::instance()->delRecordEx(
      db, FuncRuleRelation_t{rule.m_RuleID, FuncType::Redefine});
}

// Deletes and inserts instead of updating, so NEs and owner are replaced too. It relies on the
// inner transaction in changeEach: if the insert fails, the deleted form must come back. A rule
// that is not stored is not inserted.
int32_t rewriteRule(SAConnection& db, const OwnedRedefineAttr& owned) {
  const int32_t deleted = deleteRule(db, owned.Rule);
  return deleted == Result::Ok ? insertRule(db, owned) : deleted;
}

// This pair lets changeEach collect plain rules from either kind of list.
CAlarmRedefineAttr ruleOf(const OwnedRedefineAttr& owned) { return owned.Rule; }
CAlarmRedefineAttr ruleOf(const CAlarmRedefineAttr& rule) { return rule; }

// Makes the change to each item as a part of one transaction, which `alsoDo` joins with the rules
// that were changed. Takes the items that failed out of the list, and calls `onFailure` with each
// and its code.
template <class Item, class Change, class OnFailure>
void changeEach(const char* operation, int32_t failure, std::list<Item>& items, Change change,
                const CAlarmRedefineTableOperator::FollowUp& alsoDo, OnFailure onFailure) {
  std::vector<int32_t> codes;
  const int32_t whole = withTransaction(operation, failure, [&](SAConnection& db) {
    // Starts afresh, so that there is one code per item even if the body is run more than once.
    // The list itself is not changed until the transaction is over.
    codes.clear();
    RedefineAttrList changed;
    for (const Item& item : items) {
      // The inner transaction undoes a failed item alone, and its failure is kept as a code, so
      // the loop goes on to the next item.
      codes.push_back(reportingErrors(operation, failure, [&] {
        return inTransaction(db, [&](SAConnection&) { return change(db, item); });
      }));
      if (codes.back() == Result::Ok) changed.push_back(ruleOf(item));
    }
    // Runs even when no item succeeded, and then gets an empty list.
    if (alsoDo) alsoDo(db, changed);
    return Result::Ok;
  });
  // When the transaction as a whole fails, the items that had succeeded are undone as well, so all
  // of them take its code.
  if (whole != Result::Ok) codes.assign(items.size(), whole);

  // Codes and items run in parallel. With codes Ok, NothingToDelete, Ok for rules 1, 2, 3, rule 2
  // goes to onFailure and 1 and 3 stay. The callback comes before the erase because it still reads
  // the item.
  auto item = items.begin();
  for (const int32_t code : codes) {
    if (code != Result::Ok) onFailure(*item, code);
    item = code == Result::Ok ? std::next(item) : items.erase(item);
  }
}

template <class Write>
RedefineAttrList writeEach(const char* operation, OwnedRedefineAttrList& rules, Write write,
                           const CAlarmRedefineTableOperator::FollowUp& alsoDo) {
  RedefineAttrList refused;
  changeEach(operation, Result::WriteFailed, rules, write, alsoDo,
             [&](const OwnedRedefineAttr& owned, int32_t) { refused.push_back(owned.Rule); });
  return refused;
}

// Returns the relation rows that the deleted rules leave behind, and appends the rules to
// `deleted`.
FuncRuleRelationList deleteRulesWithoutNEs(SAConnection& db, RedefineAttrList& deleted) {
  // Looks at the whole table, not just at rules that have lost an NE. A rule for all networks
  // needs no NE rows and is kept. `returning *` supplies the full rows that ruleOfRow expects.
  SACommand remove(db,
                   "delete from tbl_alarm_redefine where IsAllNetwork = 0 and not exists "
                   "(select 1 from tbl_alarm_redefine_ne ne "
                   "where ne.RuleID = tbl_alarm_redefine.RuleID) returning *");
  remove.Execute();
  RedefineAttrList rules;
  FuncRuleRelationList relations;
  while (remove.FetchNext()) {
    rules.push_back(ruleOfRow(remove));
    relations.push_back({rules.back().m_RuleID, FuncType::Redefine});
  }
  deleted.splice(deleted.end(), rules);
  return relations;
}

}  // namespace

RedefineAttrList CAlarmRedefineTableOperator::addAlarmRedefineAttr(OwnedRedefineAttrList& rules,
                                                                   const FollowUp& alsoDo) const {
  return writeEach("CAlarmRedefineTableOperator::addAlarmRedefineAttr", rules, insertRule, alsoDo);
}

RedefineAttrList CAlarmRedefineTableOperator::modifyAlarmRedefineAttr(
    OwnedRedefineAttrList& rules, const FollowUp& alsoDo) const {
  return writeEach("CAlarmRedefineTableOperator::modifyAlarmRedefineAttr", rules, rewriteRule,
                   alsoDo);
}

FailedRedefineAttrs CAlarmRedefineTableOperator::delAlarmRedefineAttr(
    RedefineAttrList& rules, const FollowUp& alsoDo) const {
  FailedRedefineAttrs failures;
  changeEach("CAlarmRedefineTableOperator::delAlarmRedefineAttr", Result::DeleteFailed, rules,
             deleteRule, alsoDo,
             [&](const CAlarmRedefineAttr& rule, int32_t code) { failures[code].push_back(rule); });
  return failures;
}

int32_t CAlarmRedefineTableOperator::delByNE(const std::string& fdn, RedefineAttrList& deleted,
                                             const FollowUp& alsoDo) const {
  constexpr const char* kOperation = "CAlarmRedefineTableOperator::delByNE";
  RedefineAttrList gone;
  const int32_t result = withTransaction(kOperation, Result::DeleteFailed, [&](SAConnection& db) {
    gone.clear();
    executeSql(db, "delete from tbl_alarm_redefine_ne where " +
                       CFMDBTools::getFDNFiltSql(fdn, FdnMatch::Inside, "FDN"));
    // The NE rows must already be gone here, since their absence selects the rules to delete. If
    // no rule is left empty, the relation list is empty too, which counts as success.
    const int32_t relations =
        CFuncRuleRelationMgr::instance()->delRecordEx(db, deleteRulesWithoutNEs(db, gone));
    if (relations != Result::Ok) {
      traceError("CQzRNAttrMgrTrans::delMO, CFuncRuleRelationMgr delRecord siRet = [%d]",
                 relations);
      return relations;
    }
    if (alsoDo) alsoDo(db, gone);
    return Result::Ok;
  });
  // The caller's list is replaced only once the transaction has succeeded.
  if (result == Result::Ok) deleted = std::move(gone);
  return result;
}

}  // namespace Zovoru
