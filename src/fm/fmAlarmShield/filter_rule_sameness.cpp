/*
 * Decides whether two filter rules mean the same, so that callers can refuse a rule that repeats
 * another. A batch is compared with itself, then with the rules in m_ShieldList, and in a separate
 * step with stored rules that memory lacks. Each comparison ends in IsSameCond, which reduces both
 * rules to their distinguishing conditions and matches these key by key. m_ShieldList is read here
 * without taking m_ShieldListMutex, so the caller has to hold it.
 */
#include <algorithm>
#include <map>

#include "fm/filter_rule_engine.h"
#include "fm/filter_rule_store.h"
#include "platform/base/result.h"
#include "platform/base/trace.h"
#include "src/fm/fmAlarmShield/conditions.h"

namespace Zovoru {
namespace {

// Of two conditions with one key, the later counts.
std::map<std::string_view, const StringList*> distinguishingConditions(
    const QzFMAlarmShieldAttr& rule) {
  // The map holds views and pointers into the rule's own conditions, so the rule must outlive it
  // and stay unchanged meanwhile.
  std::map<std::string_view, const StringList*> byKey;
  for (const auto& [key, values] : rule.Params) {
    // Rules that differ only in these three keys count as the same: changing the priority of a
    // copy does not make it a new rule.
    if (key != RuleKey::Active && key != RuleKey::Memo && key != RuleKey::Priority) {
      byKey[key] = &values;
    }
  }
  return byKey;
}

// Joins each pair of values into one. False when a value is left over.
bool ListJoin2List(const StringList& values, StringList& joined) {
  // {"5", "100", "5", "200"} gives "5,100" and "5,200", so that a pair is later compared as one
  // unit.
  for (const auto& [neType, alarmId] : alarmPairsOf(values)) {
    joined.emplace_back(neType).append(",").append(alarmId);
  }
  return values.size() % 2 == 0;
}

}  // namespace

int32_t CAlmFiltRuleMgrBase::checkNoDuplicates(const QzFMAlarmShieldAttrList& rules) const {
  QzFMAlarmShieldAttr sameNew;
  QzFMAlarmShieldAttr sameHeld;
  // The batch is checked against itself first, and the held rules are searched only when that
  // finds nothing. The two rules that the search hands back are not needed here.
  const bool found = CheckSelfFilterCond(rules) || CheckFilterCond(rules, sameNew, sameHeld);
  return found ? Result::DuplicateRule : Result::Ok;
}

// The tables may hold rules that memory lacks, such as those of a backup restored beneath the
// service, and an equal rule must not be stored beside one of them either. The held ones have been
// checked already, and the load has traced those that do not read.
int32_t CAlmFiltRuleMgrBase::checkNoStoredDuplicates(SAConnection& db,
                                                     const QzFMAlarmShieldAttrList& rules) const {
  RuleIdSet unheld;
  int32_t result = m_alarmShieldDB->getStoredIds(db, unheld);
  for (const QzFMAlarmShieldAttr& held : m_ShieldList) unheld.erase(held.FilterID);
  QzFMAlarmShieldAttrList stored;
  // An empty set must not reach getFilterCond, which would take it as a request for every rule of
  // this kind.
  if (result == Result::Ok && !unheld.empty()) {
    result = m_alarmShieldDB->getFilterCond(db, stored, unheld, /*traceUnreadable=*/false);
  }
  if (result != Result::Ok) return result;
  for (const QzFMAlarmShieldAttr& rule : rules) {
    for (const QzFMAlarmShieldAttr& other : stored) {
      // A stored rule with the same ID is an earlier state of the rule itself, not a duplicate of
      // it.
      if (rule.FilterID == other.FilterID || !IsSameCond(rule, other)) continue;
      traceError("CAlmFiltRuleMgrBase::checkNoStoredDuplicates, rule %d is stored as rule %d",
                 rule.FilterID, other.FilterID);
      return Result::DuplicateRule;
    }
  }
  return Result::Ok;
}

// Compares each pair of the batch once. IDs are not looked at, so two equal rules are duplicates
// even under one ID.
bool CAlmFiltRuleMgrBase::CheckSelfFilterCond(const QzFMAlarmShieldAttrList& rules) {
  for (auto earlier = rules.begin(); earlier != rules.end(); ++earlier) {
    for (auto later = std::next(earlier); later != rules.end(); ++later) {
      if (!IsSameCond(*earlier, *later)) continue;
      for (const int32_t id : {earlier->FilterID, later->FilterID}) {
        traceError("CAlmFiltRuleMgrBase::CheckSelfFilterCond RuleID = [%d]", id);
      }
      return true;
    }
  }
  return false;
}

// Gives the first equal pair in sameNew and sameHeld, and leaves both untouched when there is
// none. A held rule with the ID of the new one is passed over, so that an update may keep its
// conditions.
bool CAlmFiltRuleMgrBase::CheckFilterCond(const QzFMAlarmShieldAttrList& rules,
                                          QzFMAlarmShieldAttr& sameNew,
                                          QzFMAlarmShieldAttr& sameHeld) const {
  for (const QzFMAlarmShieldAttr& rule : rules) {
    for (const QzFMAlarmShieldAttr& held : m_ShieldList) {
      if (rule.FilterID == held.FilterID || !IsSameCond(rule, held)) continue;
      sameNew = rule;
      sameHeld = held;
      for (const int32_t id : {rule.FilterID, held.FilterID}) {
        traceError("CAlmFiltRuleMgrBase::CheckFilterCond RuleID = [%d]", id);
      }
      return true;
    }
  }
  return false;
}

bool CAlmFiltRuleMgrBase::IsSameCond(const QzFMAlarmShieldAttr& a, const QzFMAlarmShieldAttr& b) {
  const auto ofA = distinguishingConditions(a);
  const auto ofB = distinguishingConditions(b);
  // With equal counts, finding each key of one rule in the other proves that both have the same
  // keys.
  if (ofA.size() != ofB.size()) return false;
  for (const auto& [key, values] : ofA) {
    const auto other = ofB.find(key);
    // Info values belong together in pairs. As single values {"1", "2", "3", "4"} and {"1", "4",
    // "3", "2"} would look the same, though they pair 1 with 2 in one list and 1 with 4 in the
    // other.
    const auto isSame = key == RuleKey::Info ? IsSameRuleInfo : IsSameStrLst;
    if (other == ofB.end() || !isSame(*values, *other->second)) return false;
    traceInfo("CAlmFiltRuleMgrBase::IsSameCond:same %s", key);
  }
  return true;
}

bool CAlmFiltRuleMgrBase::IsSameRuleInfo(const StringList& a, const StringList& b) {
  if (a.size() != b.size()) return false;
  StringList pairsOfA;
  StringList pairsOfB;
  if (!ListJoin2List(a, pairsOfA) || !ListJoin2List(b, pairsOfB)) {
    traceError("CAlmFiltRuleMgrBase::IsSameRuleInfo,RuleInfo is invalidate");
    return false;
  }
  return IsSameStrLst(pairsOfA, pairsOfB);
}

// The order of values does not count: {"1", "2"} is the same as {"2", "1"}.
bool CAlmFiltRuleMgrBase::IsSameStrLst(const StringList& a, const StringList& b) {
  const auto isInB = [&](const std::string& value) {
    return std::ranges::find(b, value) != b.end();
  };
  return a.size() == b.size() && std::ranges::all_of(a, isInB);
}

}  // namespace Zovoru
