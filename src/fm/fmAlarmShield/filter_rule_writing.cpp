// Adding and updating, the two changes that go through the work table.
#include <algorithm>

#include "fm/filter_rule_engine.h"
#include "platform/base/batch_result.h"
#include "platform/sql/tools.h"
#include "src/fm/fmAlarmShield/operation.h"
#include "src/fm/fmAlarmShield/rule_rows.h"

namespace Zovoru {
namespace {

constexpr FilterRuleOperation kAdd{"addAlarmShieldAttr"};
constexpr FilterRuleOperation kUpdate{"updateAlmFiltRules"};

void addNESourceRows(SACommand& batch, const QzFMAlarmShieldAttr& rule) {
  batch.Param("ID") = rule.FilterID;
  for (const std::string& source : rowsOf(rule).neSources) {
    batch.Param("NESource") = source;
    batch.EndRow();
  }
}

int32_t emptyWorkTable(SAConnection& db) {
  return reportingErrors("CAlmFiltRuleMgrBase::emptyWorkTable", Result::Fail, [&] {
    CFMDBTools::truncateTable(db, kNESourceWorkTable);
    return Result::Ok;
  });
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

// Each id once, in its last form, where it is last named.
QzFMAlarmShieldAttrList lastFormOfEach(const QzFMAlarmShieldAttrList& rules) {
  QzFMAlarmShieldAttrList each;
  for (const QzFMAlarmShieldAttr& rule : rules) {
    each.remove_if([&](const auto& earlier) { return earlier.FilterID == rule.FilterID; });
    each.push_back(rule);
  }
  return each;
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
    // Holding and announcing what is committed must not fail, so the nodes to hold and the notice
    // are made before the commit.
    QzFMAlarmShieldAttrList held(rules);
    NameValueList notice;
    ShieldList2NameValue(rules, notice);
    result = kAdd.onConnection(
        [&](SAConnection& db) { return storeNewRules(db, rules, functionIds, failed); });
    if (result != Result::Ok) return result;
    m_ShieldList.splice(m_ShieldList.end(), held);
    added.splice(added.end(), notice);
    return Result::Ok;
  });
}

bool CAlmFiltRuleMgrBase::toHeldForms(QzFMAlarmShieldAttrList& rules, const char* operation) {
  if (!std::ranges::all_of(rules, CheckShieldConValid)) {
    traceInfo("CAlmFiltRuleMgrBase::%s,FilterConds is invalidate.", operation);
    return false;
  }
  for (QzFMAlarmShieldAttr& rule : rules) {
    std::optional<QzFMAlarmShieldAttr> held = heldFormOf(rule);
    if (!held) {
      traceInfo("CAlmFiltRuleMgrBase::%s,the rule would not read back.", operation);
      return false;
    }
    rule = std::move(*held);
  }
  return true;
}

int32_t CAlmFiltRuleMgrBase::prepareNewRules(QzFMAlarmShieldAttrList& rules) const {
  if (!toHeldForms(rules, "addAlmFiltRules")) return Result::Fail;
  if (!m_alarmShieldDB) {
    traceInfo("CAlmFiltRuleMgrBase::addAlmFiltRules,_alarmShieldMedSetup is NULL");
    return Result::Fail;
  }
  for (QzFMAlarmShieldAttr& rule : rules) {
    rule.FilterID = m_alarmShieldDB->getRuleId();
    if (rule.FilterID != kNoFilterRuleId) continue;
    // A stop that began meanwhile refuses the id's statement.
    const int32_t refused = PlatformCall::refusalHere();
    return refused != Result::Ok ? refused : Result::NoConnection;
  }
  return Result::Ok;
}

// The work table holds the rules' NE sources for the length of the transaction only, so that no
// other write finds rows of this one there.
int32_t CAlmFiltRuleMgrBase::fillWorkTable(SAConnection& db, const QzFMAlarmShieldAttrList& rules) {
  const int32_t emptied = emptyWorkTable(db);
  return emptied == Result::Ok ? insertFDN(db, rules, kNESourceWorkTable) : emptied;
}

int32_t CAlmFiltRuleMgrBase::storeNewRules(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                                           const StringList& functionIds, uint32_t& failed) const {
  FuncRuleRelationList owners;
  createFuncRuleRelationList(rules, functionIds, owners);

  // Until the commit has succeeded, no rule is stored.
  failed = static_cast<uint32_t>(rules.size());
  const int32_t result = inTransaction(db, [&](SAConnection&) {
    if (const int32_t unique = checkNoStoredDuplicates(db, rules); unique != Result::Ok) {
      return unique;
    }
    if (const int32_t filled = fillWorkTable(db, rules); filled != Result::Ok) {
      traceError("CAlmFiltRuleMgrBase::addAlmFiltRules, insertFDN failed!");
      return filled;
    }
    uint32_t refused = 0;
    if (m_alarmShieldDB->addAlarmShieldAttr(db, rules, kNESourceWorkTable, refused) != Result::Ok) {
      return Result::WriteFailed;
    }
    const int32_t owned = addOwners(db, owners);
    return owned == Result::Ok ? emptyWorkTable(db) : owned;
  });
  if (result == Result::Ok) failed = 0;
  return result;
}

int32_t CAlmFiltRuleMgrBase::updateAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                                QzFMAlarmShieldAttrList& updated,
                                                const StringList& functionIds, uint32_t& failed) {
  UpdatedRules changes;
  const int32_t result = updateHeldRules(rules, functionIds, changes, failed);
  updated.splice(updated.end(), changes.rewritten);
  return result;
}

int32_t CAlmFiltRuleMgrBase::updateHeldRules(QzFMAlarmShieldAttrList& rules,
                                             const StringList& functionIds, UpdatedRules& changes,
                                             uint32_t& failed) {
  return kUpdate.run([&] {
    if (!toHeldForms(rules, "updateAlmFiltRules")) return Result::Fail;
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
    Rewrite rewrite;
    const int32_t result = kUpdate.onConnection(
        [&](SAConnection& db) { return rewriteRules(db, rules, functionIds, rewrite, failed); });
    // Whatever ended the work, the rules that it committed are held in their new form.
    holdRewrite(rewrite, changes);
    return result;
  });
}

// The held list takes the committed forms, and the report their copies and texts, all made before
// the commits, by moves that cannot fail. A rule named again keeps the place of its first naming.
void CAlmFiltRuleMgrBase::holdRewrite(Rewrite& rewrite, UpdatedRules& changes) noexcept {
  QzFMAlarmShieldAttrList replaced;
  NameValueList replacedTexts;
  while (!rewrite.rewritten.empty()) {
    const int32_t id = rewrite.rewritten.front().FilterID;
    const auto earlier = std::ranges::find(changes.rewritten, id, &QzFMAlarmShieldAttr::FilterID);
    if (earlier == changes.rewritten.end()) {
      takeHeld(id, changes.before);
      changes.rewritten.splice(changes.rewritten.end(), rewrite.told, rewrite.told.begin());
      changes.rewrittenTexts.splice(changes.rewrittenTexts.end(), rewrite.texts,
                                    rewrite.texts.begin());
    } else {
      takeHeld(id, replaced);
      const auto earlierText = std::next(changes.rewrittenTexts.begin(),
                                         std::distance(changes.rewritten.begin(), earlier));
      changes.rewritten.splice(earlier, rewrite.told, rewrite.told.begin());
      replaced.splice(replaced.end(), changes.rewritten, earlier);
      changes.rewrittenTexts.splice(earlierText, rewrite.texts, rewrite.texts.begin());
      replacedTexts.splice(replacedTexts.end(), changes.rewrittenTexts, earlierText);
    }
    m_ShieldList.splice(m_ShieldList.end(), rewrite.rewritten, rewrite.rewritten.begin());
  }
  for (const QzFMAlarmShieldAttr& rule : rewrite.vanished) takeHeld(rule.FilterID, changes.gone);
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
  const QzFMAlarmShieldAttrList rewritten = lastFormOfEach(rules);
  QzFMAlarmShieldAttrList others = m_ShieldList;
  others.remove_if([&](const QzFMAlarmShieldAttr& held) {
    return std::ranges::find(rewritten, held.FilterID, &QzFMAlarmShieldAttr::FilterID) !=
           rewritten.end();
  });
  return CheckRuleMax(others, rewritten);
}

// Each rule in a transaction of its own, so that one that fails, even by an exception, leaves the
// rules before it rewritten and the ones after it to be tried.
int32_t CAlmFiltRuleMgrBase::rewriteRules(SAConnection& db, const QzFMAlarmShieldAttrList& rules,
                                          const StringList& functionIds, Rewrite& rewrite,
                                          uint32_t& failed) const {
  FailedIds failures;
  auto nextFunctionId = functionIds.begin();
  for (const QzFMAlarmShieldAttr& rule : rules) {
    const auto* functionId = nextFunctionId == functionIds.end() ? nullptr : &*nextFunctionId++;
    // The nodes that record a commit are made before it, so that recording cannot fail.
    QzFMAlarmShieldAttrList node;
    QzFMAlarmShieldAttrList told;
    NameValueList text;
    const int32_t result = kUpdate.run([&] {
      node.push_back(rule);
      told.push_back(rule);
      ShieldList2NameValue(node, text);
      return rewriteInTransaction(db, rule, functionId);
    });
    if (result == Result::Ok) {
      rewrite.rewritten.splice(rewrite.rewritten.end(), node);
      rewrite.told.splice(rewrite.told.end(), told);
      rewrite.texts.splice(rewrite.texts.end(), text);
      continue;
    }
    addFailedId(failures, rule.FilterID, result);
    // As a deletion does, a rule whose rows were deleted beneath the service stops acting.
    if (result == Result::NothingToDelete && !node.empty() && disowns(db, rule)) {
      rewrite.vanished.splice(rewrite.vanished.end(), node);
    }
  }
  failed = countFailedIds(failures);
  return batchResult(failures, rules.size());
}

// NothingToDelete when the rule has no rows to rewrite, and DuplicateRule when it would be equal to
// a stored one. Then nothing is written.
int32_t CAlmFiltRuleMgrBase::rewriteInTransaction(SAConnection& db, const QzFMAlarmShieldAttr& rule,
                                                  const std::string* functionId) const {
  return inTransaction(db, [&](SAConnection&) {
    int32_t result = checkNoStoredDuplicates(db, {rule});
    if (result == Result::Ok) result = fillWorkTable(db, {rule});
    if (result != Result::Ok) {
      traceError("CAlmFiltRuleMgrBase::updateAlmFiltRules, insertFDN failed!");
      return result;
    }
    result = rewriteRule(db, rule, functionId);
    return result == Result::Ok ? emptyWorkTable(db) : result;
  });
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
