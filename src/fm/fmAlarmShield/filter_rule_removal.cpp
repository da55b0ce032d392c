// Deleting rules, and taking a deleted object out of them.
#include <algorithm>
#include <tuple>

#include "fm/filter_rule_engine.h"
#include "platform/alarm/fdn.h"
#include "platform/alarm/validity.h"
#include "platform/base/batch_result.h"
#include "platform/base/text.h"
#include "platform/host/events.h"
#include "src/fm/fmAlarmShield/conditions.h"
#include "src/fm/fmAlarmShield/operation.h"

namespace Zovoru {
namespace {

constexpr FilterRuleOperation kDelete{"delAlmFiltRules"};
constexpr FilterRuleOperation kRemoveObject{"delMOForFiltRules", Result::Fail};
constexpr FilterRuleOperation kDisown{"deleteOwner"};

// Takes the marker of all NEs out of the NE and FDN values, and the conditions that it leaves
// empty. Whether the rule still names an NE source.
bool dropAllObjectsMarkers(FilterParamList& conditions) {
  for (FilterParam& condition : conditions) {
    if (holdsFdns(condition)) std::erase(condition.Values, std::string(kAllObjectsFdn));
  }
  std::erase_if(conditions, [](const FilterParam& condition) {
    return isNESource(condition) && condition.Values.empty();
  });
  return std::ranges::any_of(conditions, isNESource);
}

}  // namespace

struct CAlmFiltRuleMgrBase::ObjectRemoval {
  std::string fdn;
  RuleIdSet deleteIds{};
  RuleIdSet updateIds{};
  QzFMAlarmShieldAttrList deleted{};
  QzFMAlarmShieldAttrList updated{};
};

int32_t CAlmFiltRuleMgrBase::delAlmFiltRules(const QzFMAlarmShieldAttrList& rules,
                                             const StringList& /*functionIds*/,
                                             QzFMAlarmShieldAttrList& deleted, uint32_t& failed) {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::DelFilterAttr");
  traceInfo("DelFilterAttr, FilterConds.size() is: %d", rules.size());
  if (!m_alarmShieldDB) {
    traceInfo("CAlmFiltRuleMgrBase::delAlmFiltRules,_alarmShieldMedSetup is NULL");
    return Result::Fail;
  }
  return kDelete.run([&] {
    // A rule whose transaction throws fails alone: those deleted before it stay deleted, so the
    // answer must say that only part of the request took effect.
    const auto deleteEach = [&](SAConnection& db) {
      FailedIds failures;
      for (const QzFMAlarmShieldAttr& rule : rules) {
        // Stands for a rule that was not held, made before the commit so that recording cannot
        // fail.
        QzFMAlarmShieldAttrList stand;
        const int32_t result = kDelete.run([&] {
          stand.push_back({rule.FilterID});
          return inTransaction(db, [&](SAConnection&) { return deleteRule(db, rule); });
        });
        if (result != Result::Ok) addFailedId(failures, rule.FilterID, result);
        // A held rule whose rows were deleted beneath the service must not act on until a
        // restart: it leaves the held list, and still counts as not found. A rule named again has
        // gone.
        const bool vanished =
            result == Result::NothingToDelete && findHeld(rule.FilterID) && disowns(db, rule);
        // The committed rule leaves the held list at once, by a move that cannot fail.
        if ((result == Result::Ok || vanished) && !takeHeld(rule.FilterID, deleted)) {
          deleted.splice(deleted.end(), stand);
        }
      }
      failed = countFailedIds(failures);
      return batchResult(failures, rules.size());
    };
    Write_Lock_Guard guard(m_ShieldListMutex);
    return kDelete.onConnection(deleteEach);
  });
}

int32_t CAlmFiltRuleMgrBase::deleteRule(SAConnection& db, const QzFMAlarmShieldAttr& rule) const {
  const int32_t result = m_alarmShieldDB->delAlarmShieldAttr(db, rule);
  return result == Result::Ok ? deleteOwner(db, rule) : result;
}

int32_t CAlmFiltRuleMgrBase::deleteOwner(SAConnection& db, const QzFMAlarmShieldAttr& rule) {
  FuncRuleRelation_t owner;
  createDelFuncRuleRelation(rule, owner);
  return CFuncRuleRelationMgr::instance()->delRecordEx(db, owner);
}

bool CAlmFiltRuleMgrBase::disowns(SAConnection& db, const QzFMAlarmShieldAttr& rule) const {
  const int32_t result = kDisown.run(
      [&] { return inTransaction(db, [&](SAConnection&) { return deleteOwner(db, rule); }); });
  return result == Result::Ok;
}

int32_t CAlmFiltRuleMgrBase::delMOForFiltRules(const std::string& given,
                                               QzFMAlarmShieldAttrList& deleted,
                                               QzFMAlarmShieldAttrList& updated, int32_t& found,
                                               int32_t& processed) {
  NoticeTexts texts;
  return removeObjectTold(given, deleted, updated, texts, found, processed);
}

int32_t CAlmFiltRuleMgrBase::removeObjectAndTell(const char* operation, int32_t updatedKind,
                                                 int32_t deletedKind, const std::string& fdn,
                                                 int32_t& found, int32_t& processed) {
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  NameValueEvent updatedNotice;
  NameValueEvent deletedNotice;
  const int32_t made = FilterRuleOperation{operation}.run([&] {
    updatedNotice = preprocessorNotice(updatedKind);
    deletedNotice = preprocessorNotice(deletedKind);
    return Result::Ok;
  });
  if (made != Result::Ok) return made;
  QzFMAlarmShieldAttrList deleted;
  QzFMAlarmShieldAttrList updated;
  NoticeTexts texts;
  const int32_t result = removeObjectTold(fdn, deleted, updated, texts, found, processed);
  if (result != Result::Ok) {
    std::ignore = inLine();
    return result;
  }
  updatedNotice.Values.splice(updatedNotice.Values.end(), texts.updated);
  deletedNotice.Values.splice(deletedNotice.Values.end(), texts.deleted);
  tellCommitted(operation, [&] {
    sendUnlessEmpty(updatedNotice);
    sendUnlessEmpty(deletedNotice);
  });
  return result;
}

int32_t CAlmFiltRuleMgrBase::removeObjectTold(const std::string& given,
                                              QzFMAlarmShieldAttrList& deleted,
                                              QzFMAlarmShieldAttrList& updated, NoticeTexts& texts,
                                              int32_t& found, int32_t& processed) {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::delMOForFiltRules");
  return kRemoveObject.run([&] {
    return removeObjectHeld(asStoredName(given), deleted, updated, texts, found, processed);
  });
}

// `fdn` as rules name it.
int32_t CAlmFiltRuleMgrBase::removeObjectHeld(const std::string& fdn,
                                              QzFMAlarmShieldAttrList& deleted,
                                              QzFMAlarmShieldAttrList& updated, NoticeTexts& texts,
                                              int32_t& found, int32_t& processed) {
  if (!m_alarmShieldDB) {
    traceInfo("CAlmFiltRuleMgrBase::delMOForFiltRules, m_alarmShieldDB is NULL");
    return Result::Fail;
  }
  found = 0;
  processed = 0;
  if (!CAlmValidCheck::namesOneObject(fdn)) {
    traceInfo("CAlmFiltRuleMgrBase::delMOForFiltRules, %s names no object", fdn);
    return Result::Ok;
  }
  Write_Lock_Guard guard(m_ShieldListMutex);
  return kRemoveObject.onConnection([&](SAConnection& db) {
    ObjectRemoval removal{fdn};
    int32_t result = findRulesToChange(db, removal);
    found = static_cast<int32_t>(removal.deleteIds.size() + removal.updateIds.size());
    if (result != Result::Ok || found == 0) return result;

    // What is held and told after the commit is made before it, and moved in by moves that cannot
    // fail.
    QzFMAlarmShieldAttrList toHold;
    NoticeTexts told;
    result = inTransaction(db, [&](SAConnection&) {
      const int32_t removed = removeObject(db, removal);
      if (removed != Result::Ok) return removed;
      toHold = removal.updated;
      told = {};
      ShieldList2NameValue(removal.updated, told.updated);
      for (const QzFMAlarmShieldAttr& rule : removal.deleted) {
        if (const QzFMAlarmShieldAttr* held = findHeld(rule.FilterID)) {
          ShieldList2NameValue({*held}, told.deleted);
        }
      }
      return removed;
    });
    if (result != Result::Ok) return Result::Fail;
    processed = found;
    DelCondListFromMem(removal.deleted, deleted);
    QzFMAlarmShieldAttrList replaced;
    DelCondListFromMem(removal.updated, replaced);
    m_ShieldList.splice(m_ShieldList.end(), toHold);
    updated.splice(updated.end(), removal.updated);
    texts.updated.splice(texts.updated.end(), told.updated);
    texts.deleted.splice(texts.deleted.end(), told.deleted);
    return Result::Ok;
  });
}

int32_t CAlmFiltRuleMgrBase::findRulesToChange(SAConnection& db, ObjectRemoval& removal) const {
  auto& [fdn, deleteIds, updateIds, deleted, updated] = removal;
  const int32_t result = m_alarmShieldDB->getDelIDAndUpdateRules(db, fdn, deleteIds, updateIds);
  if (result != Result::Ok) {
    traceError(
        "CAlmFiltRuleMgrBase::delMOForFiltRules>>result(%d),DelIDSet.size(%d),UpdateIDSet.size(%d)",
        result, deleteIds.size(), updateIds.size());
  } else if (deleteIds.empty() && updateIds.empty()) {
    traceError(
        "CAlmFiltRuleMgrBase::delMOForFiltRules>>IDSet is "
        "empty.DelIDSet.size(%d),UpdateIDSet.size(%d)",
        deleteIds.size(), updateIds.size());
  }
  return result;
}

int32_t CAlmFiltRuleMgrBase::removeObject(SAConnection& db, ObjectRemoval& removal) const {
  auto& [fdn, deleteIds, updateIds, deleted, updated] = removal;
  int32_t result = m_alarmShieldDB->delMO(db, fdn, deleteIds, updateIds, deleted);
  if (result != Result::Ok) {
    traceError(
        "CAlmFiltRuleMgrBase::delMOForFiltRules>>m_alarmShieldDB>>delMO failed.nefdn(%s),del "
        "size(%d)",
        fdn, deleted.size());
    return result;
  }
  traceInfo("CAlmFiltRuleMgrBase::delMOForFiltRules NEFDN:%s,del size:%d", fdn, deleted.size());

  FuncRuleRelationList owners;
  createDelFuncRuleRelationList(deleted, owners);
  result = CFuncRuleRelationMgr::instance()->delRecordEx(db, owners);
  if (result != Result::Ok) {
    traceError("CAlmFiltRuleMgrBase::delMOForFiltRules>>delRecordEx failed, result(%d)", result);
    return result;
  }
  // Read before the commit, so that a failure cannot leave the held list behind the tables.
  result = updateIds.empty() ? Result::Ok : m_alarmShieldDB->getFilterCond(db, updated, updateIds);
  return result == Result::Ok ? settleWidenedRules(db, removal) : result;
}

// The marker of all NEs counts only as the first value of its condition, so a rule that names it
// after the object would cover all NEs without the object. The marker goes instead, and the rule
// goes when nothing else that it named is left.
int32_t CAlmFiltRuleMgrBase::settleWidenedRules(SAConnection& db, ObjectRemoval& removal) const {
  auto& updated = removal.updated;
  for (auto rule = updated.begin(); rule != updated.end();) {
    const QzFMAlarmShieldAttr* held = findHeld(rule->FilterID);
    if (!isAllNEFilterRule(rule->Params) || !held || isAllNEFilterRule(held->Params)) {
      ++rule;
      continue;
    }
    const bool namesMore = dropAllObjectsMarkers(rule->Params);
    const int32_t result = namesMore ? m_alarmShieldDB->dropAllObjectsMarkers(db, rule->FilterID)
                                     : deleteRule(db, {rule->FilterID});
    if (result != Result::Ok) return result;
    if (namesMore) {
      ++rule;
      continue;
    }
    removal.deleted.push_back({rule->FilterID});
    rule = updated.erase(rule);
  }
  return Result::Ok;
}

}  // namespace Zovoru
