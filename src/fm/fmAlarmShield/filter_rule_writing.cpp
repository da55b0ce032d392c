// Adding and updating, the two changes that go through the work table.
#include <algorithm>

#include "fm/filter_rule_engine.h"
#include "platform/base/batch_result.h"
#include "platform/sql/tools.h"
#include "src/fm/fmAlarmShield/conditions.h"
#include "src/fm/fmAlarmShield/operation.h"

namespace Zovoru {
namespace {

constexpr FilterRuleOperation kAdd{"addAlarmShieldAttr"};
constexpr FilterRuleOperation kUpdate{"updateAlmFiltRules"};

void addNESourceRows(SACommand& batch, const QzFMAlarmShieldAttr& rule) {
  batch.Param("ID") = rule.FilterID;
  for (const FilterParam& condition : rule.Params) {
    if (!isNESource(condition)) continue;
    for (const std::string& value : condition.Values) {
      batch.Param("NESource") = neSourceText(condition.Name, value);
      batch.EndRow();
    }
  }
}

int32_t addOwners(SAConnection& db, const FuncRuleRelationList& owners) {
  const int32_t result = CFuncRuleRelationMgr::instance()->addRecordEx(db, owners);
  if (result == Result::Ok) return result;
  traceError("CAlmFiltRuleMgrBase::addRecordEx, CFuncRuleRelationMgr addRecord result = [%d]",
             result);
  return Result::Fail;
}

int32_t replaceOwner(SAConnection& db, const FuncRuleRelation_t& owner) {
  const CFuncRuleRelationMgr& relations = *CFuncRuleRelationMgr::instance();
  if (const int32_t deleted = relations.delRecordEx(db, owner); deleted != Result::Ok) {
    traceError("CAlmFiltRuleMgrBase::updateAlmFiltRules>>delRecordEx,result(%d)ruleId(%d)", deleted,
               owner.RuleID);
    return deleted;
  }
  const int32_t added = relations.addRecordEx(db, owner);
  if (added != Result::Ok) {
    traceError("CAlmFiltRuleMgrBase::updateAlmFiltRules>> addRecordEx,result(%d)ruleId", added);
  }
  return added;
}

}  // namespace

int32_t CAlmFiltRuleMgrBase::addAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                             const StringList& functionIds, NameValueList& added,
                                             uint32_t& failed) {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::addAlmFiltRules");
  return kAdd.run([&] {
    int32_t result = prepareNewRules(rules);
    if (result != Result::Ok) return result;

    Write_Lock_Guard guard(m_ShieldListMutex);
    result = CheckRuleMax(rules);
    if (result == Result::Ok) result = checkNoDuplicates(rules);
    if (result != Result::Ok) return result;
    result = kAdd.withWorkTable(
        [&](SAConnection& db) { return storeNewRules(db, rules, functionIds, failed); });
    if (result != Result::Ok) return result;
    m_ShieldList.insert(m_ShieldList.end(), rules.begin(), rules.end());
    return ShieldList2NameValue(rules, added);
  });
}

int32_t CAlmFiltRuleMgrBase::prepareNewRules(QzFMAlarmShieldAttrList& rules) const {
  if (!std::ranges::all_of(rules, CheckShieldConValid)) {
    traceInfo("CAlmFiltRuleMgrBase::addAlmFiltRules,FilterConds is invalidate.");
    return Result::Fail;
  }
  if (!m_alarmShieldDB) {
    traceInfo("CAlmFiltRuleMgrBase::addAlmFiltRules,_alarmShieldMedSetup is NULL");
    return Result::Fail;
  }
  for (QzFMAlarmShieldAttr& rule : rules) {
    rule.FilterID = m_alarmShieldDB->getRuleId();
    if (rule.FilterID == kNoFilterRuleId) return Result::NoConnection;
  }
  return Result::Ok;
}

int32_t CAlmFiltRuleMgrBase::storeNewRules(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                                           const StringList& functionIds, uint32_t& failed) const {
  if (const int32_t filled = insertFDN(db, rules, kNESourceWorkTable); filled != Result::Ok) {
    traceError("CAlmFiltRuleMgrBase::addAlmFiltRules, insertFDN failed!");
    return filled;
  }
  FuncRuleRelationList owners;
  createFuncRuleRelationList(rules, functionIds, owners);

  // Until the commit has succeeded, no rule is stored.
  failed = static_cast<uint32_t>(rules.size());
  const int32_t result = inTransaction(db, [&](SAConnection&) {
    uint32_t refused = 0;
    const int32_t written =
        m_alarmShieldDB->addAlarmShieldAttr(db, rules, kNESourceWorkTable, refused);
    return written == Result::Ok ? addOwners(db, owners) : Result::WriteFailed;
  });
  if (result == Result::Ok) failed = 0;
  return result;
}

int32_t CAlmFiltRuleMgrBase::updateAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                                QzFMAlarmShieldAttrList& updated,
                                                const StringList& functionIds, uint32_t& failed) {
  return kUpdate.run([&] {
    if (!std::ranges::all_of(rules, CheckShieldConValid)) {
      traceInfo("CAlmFiltRuleMgrBase::updateAlmFiltRules,QzFMAlarmShieldAttrList is invalidate.");
      return Result::Fail;
    }
    if (!m_alarmShieldDB) {
      traceInfo("CAlmFiltRuleMgrBase::updateAlmFiltRules,m_alarmShieldDB is NULL");
      return Result::Fail;
    }
    Write_Lock_Guard guard(m_ShieldListMutex);
    int32_t checked = checkAllHeld(rules);
    if (checked == Result::Ok) checked = checkNoDuplicates(rules);
    if (checked == Result::Ok) checked = checkRuleMaxAfterUpdate(rules);
    if (checked != Result::Ok) {
      failed = static_cast<uint32_t>(rules.size());
      return checked;
    }
    return kUpdate.withWorkTable(
        [&](SAConnection& db) { return rewriteRules(db, rules, functionIds, updated, failed); });
  });
}

int32_t CAlmFiltRuleMgrBase::checkAllHeld(const QzFMAlarmShieldAttrList& rules) const {
  for (const QzFMAlarmShieldAttr& rule : rules) {
    if (assertShieldExist(rule.FilterID)) continue;
    traceInfo("CAlmFiltRuleMgrBase::updateAlmFiltRules,not find ruleID:%d", rule.FilterID);
    return Result::Fail;
  }
  return Result::Ok;
}

// A rewritten rule may count against another limit than before, as a northbound rule does that
// changes its category. The limit is checked on the held list as it would stand, the rewritten
// rules being the new ones. A list that is over the limit already, as it was loaded, still takes
// updates.
int32_t CAlmFiltRuleMgrBase::checkRuleMaxAfterUpdate(const QzFMAlarmShieldAttrList& rules) const {
  if (CheckRuleMax({}) != Result::Ok) return Result::Ok;
  QzFMAlarmShieldAttrList rewritten;  // Each id once, in its last form.
  for (const QzFMAlarmShieldAttr& rule : rules) {
    rewritten.remove_if([&](const auto& earlier) { return earlier.FilterID == rule.FilterID; });
    rewritten.push_back(rule);
  }
  QzFMAlarmShieldAttrList others = m_ShieldList;
  others.remove_if([&](const QzFMAlarmShieldAttr& held) {
    return std::ranges::find(rewritten, held.FilterID, &QzFMAlarmShieldAttr::FilterID) !=
           rewritten.end();
  });
  return CheckRuleMax(others, rewritten);
}

int32_t CAlmFiltRuleMgrBase::rewriteRules(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                                          const StringList& functionIds,
                                          QzFMAlarmShieldAttrList& updated,
                                          uint32_t& failed) const {
  FailedIds failures;
  auto nextFunctionId = functionIds.begin();
  for (const QzFMAlarmShieldAttr& rule : rules) {
    CFMDBTools::truncateTable(db, kNESourceWorkTable);
    if (const int32_t filled = insertFDN(db, {rule}, kNESourceWorkTable); filled != Result::Ok) {
      traceError("CAlmFiltRuleMgrBase::updateAlmFiltRules, insertFDN failed!");
      return filled;
    }
    const auto* functionId = nextFunctionId == functionIds.end() ? nullptr : &*nextFunctionId++;
    const int32_t result =
        inTransaction(db, [&](SAConnection&) { return rewriteRule(db, rule, functionId); });
    if (result == Result::Ok) {
      updated.push_back(rule);
    } else {
      addFailedId(failures, rule.FilterID, result);
    }
  }
  failed = countFailedIds(failures);
  return batchResult(failures, rules.size());
}

// Without a function id the rule keeps its owner.
int32_t CAlmFiltRuleMgrBase::rewriteRule(SAConnection& db, const QzFMAlarmShieldAttr& rule,
                                         const std::string* functionId) const {
  const int32_t result = m_alarmShieldDB->updataAlarmShieldAttr(db, rule, kNESourceWorkTable);
  if (result != Result::Ok) {
    traceError("CAlmFiltRuleMgrBase::updateAlmFiltRules>>failed,result(%d)ruleId(%d)", result,
               rule.FilterID);
    return result;
  }
  if (!functionId) return Result::Ok;
  FuncRuleRelation_t owner;
  createFuncRuleRelation(rule, *functionId, owner);
  return replaceOwner(db, owner);
}

// One batch for all rules: outside a transaction, each batch costs a commit.
int32_t CAlmFiltRuleMgrBase::insertFDN(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                                       const std::string& table) {
  return reportingErrors("CAlmFiltRuleMgrBase::insertFDN", Result::Fail, [&] {
    SACommand insert(db);
    insert.SetExecBatch(true);
    insert.SetTable(table, {"ID", "NESource"});
    for (const QzFMAlarmShieldAttr& rule : rules) addNESourceRows(insert, rule);
    insert.Execute();
    return Result::Ok;
  });
}

}  // namespace Zovoru
