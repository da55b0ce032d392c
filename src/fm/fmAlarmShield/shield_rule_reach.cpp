// How far shield rules reach: over the management system's own alarms, or over everything.
#include <algorithm>

#include "fm/shield_rule_manager.h"
#include "platform/alarm/time_condition.h"
#include "platform/alarm/validity.h"
#include "platform/base/trace.h"
#include "platform/host/string_map.h"
#include "src/fm/fmAlarmShield/conditions.h"

namespace Zovoru {
namespace {

constexpr const char* kEveryAlarm = "*";

std::string ownNEType() { return LongToString(kManagementSystemNEType); }

// By the number, as it is stored: "00" is inactive too.
bool isSwitchedOff(const FilterParam& condition) {
  return condition.Name == RuleKey::Active && !condition.Values.empty() &&
         leadingNumber(condition.Values.front()) == 0;
}

bool coversManagementSystem(const FilterParam& condition) {
  if (!isNESource(condition)) return false;
  if (coversAllNEs(condition)) return true;
  const std::string root = CFDNSplitter::instance()->getRootFdn();
  return std::ranges::any_of(condition.Values, [&](const std::string& value) {
    if (!namesSource(condition, value)) return false;
    if (!holdsFdns(condition)) return value == ownNEType();
    return CAlmValidCheck::isFdnParent(root, value, true);
  });
}

bool isMetNow(const StringList& timeCondition) {
  tagTimeCond parsed;
  return timeCondition.size() == 1 && isStr2TimeCond(timeCondition.front(), parsed) &&
         IsMeetTimeCond(parsed);
}

// Whether the condition lets some alarm through at this moment, the NE sources aside.
bool sparesSomeAlarm(const FilterParam& condition) {
  const auto& [key, values] = condition;
  const CRecStringMap& codes = *CRecStringMap::Instance();
  if (key == RuleKey::Level) {
    return std::ssize(values) != codes.getAlmLevelMax() - codes.getAlmLevelMin() + 1;
  }
  if (key == RuleKey::Type) return std::ssize(values) != codes.getAlmTypeCount();
  if (key == RuleKey::StartTime || key == RuleKey::EndTime) {
    return values != StringList{"00000000", "000000"};
  }
  if (key == RuleKey::TimeCond) return !isMetNow(values);
  return key == RuleKey::Info || key == RuleKey::ExtendInfo || key == RuleKey::SpecialAlarmStatus ||
         isSwitchedOff(condition);
}

}  // namespace

bool QzFMAlarmShieldManager::isExistAllNeFilterCond() const {
  Read_Lock_Guard guard(m_ShieldListMutex);
  return std::ranges::any_of(m_ShieldList, [](const QzFMAlarmShieldAttr& rule) {
    return findCondition(rule.Params, RuleKey::Active) && isAllNEFilterRule(rule.Params) &&
           std::ranges::none_of(rule.Params, sparesSomeAlarm);
  });
}

bool QzFMAlarmShieldManager::CheckFndAndAlmName4WexNB(const QzFMAlarmShieldAttrList& rules) const {
  for (const QzFMAlarmShieldAttr& rule : rules) {
    size_t fdns = 0;
    size_t alarms = 0;
    for (const FilterParam& condition : rule.Params) {
      if (holdsFdns(condition)) fdns += condition.Values.size();
      if (condition.Name == RuleKey::Info) alarms = condition.Values.size() / 2;
    }
    if (fdns > kMaxFdnsPerRule || alarms > kMaxAlarmsPerRule) {
      traceError(
          "QzFMAlarmShieldManager::CheckFndAndAlmName4WexNB Too Many Alarm or NE,Alarm NUM = "
          "%d,FDN NUM = %d",
          alarms, fdns);
      return false;
    }
  }
  return true;
}

void QzFMAlarmShieldManager::getOMCShieldAttr(const QzFMAlarmShieldAttrList& rules,
                                              NameValueList& alarms) {
  std::set<int32_t> allIds;
  for (const QzFMAlarmShieldAttr& rule : rules) {
    std::set<int32_t> ids;
    if (getOMCshieldAlarmId(rule, ids) == kShieldsAllAlarms) {
      alarms = {{ownNEType(), kEveryAlarm}};
      traceInfo("QzFMAlarmShieldManager::getOMCShieldAttr,shield all filterId[%d]", rule.FilterID);
      return;
    }
    if (ids.empty()) continue;
    traceInfo("QzFMAlarmShieldManager::getOMCShieldAttr,filterId[%d],size[%d]", rule.FilterID,
              ids.size());
    allIds.merge(ids);
  }
  for (const int32_t id : allIds) alarms.push_back({ownNEType(), LongToString(id)});
}

std::map<int32_t, NameValueList> QzFMAlarmShieldManager::releasedByEach(
    const QzFMAlarmShieldAttrList& held) {
  std::map<int32_t, NameValueList> released;
  for (const QzFMAlarmShieldAttr& rule : held) {
    NameValueList& alarms = released[rule.FilterID];
    if (alarms.empty()) getOMCShieldAttr({rule}, alarms);
  }
  return released;
}

void QzFMAlarmShieldManager::takeReleased(std::map<int32_t, NameValueList>& releasedBy,
                                          const QzFMAlarmShieldAttrList& rules,
                                          NameValueList& into) noexcept {
  for (const QzFMAlarmShieldAttr& rule : rules) {
    const auto found = releasedBy.find(rule.FilterID);
    if (found != releasedBy.end()) into.splice(into.end(), found->second);
  }
}

// As one set of ids, or all alarms alone when some rule hid all of them.
void QzFMAlarmShieldManager::releasedOnce(NameValueList& alarms) noexcept {
  const bool all = std::ranges::any_of(
      alarms, [](const FMNameValue_t& alarm) { return alarm.Value == kEveryAlarm; });
  if (all) {
    alarms.remove_if([](const FMNameValue_t& alarm) { return alarm.Value != kEveryAlarm; });
  } else {
    alarms.sort([](const FMNameValue_t& a, const FMNameValue_t& b) {
      return leadingNumber(a.Value) < leadingNumber(b.Value);
    });
  }
  alarms.unique([](const FMNameValue_t& a, const FMNameValue_t& b) { return a.Value == b.Value; });
}

int32_t QzFMAlarmShieldManager::getOMCshieldAlarmId(const QzFMAlarmShieldAttr& rule,
                                                    std::set<int32_t>& alarmIds) {
  if (std::ranges::any_of(rule.Params, isSwitchedOff) ||
      std::ranges::none_of(rule.Params, coversManagementSystem)) {
    return Result::Ok;
  }
  if (!findCondition(rule.Params, RuleKey::Info)) return kShieldsAllAlarms;
  for (const auto& [key, values] : rule.Params) {
    if (key != RuleKey::Info) continue;
    for (const auto& [neType, alarmId] : alarmPairsOf(values)) {
      if (neType == ownNEType()) alarmIds.insert(leadingNumber(alarmId));
    }
  }
  return Result::Ok;
}

}  // namespace Zovoru
