#include "platform/host/internal/shield_rule.h"

#include <algorithm>
#include <chrono>

#include "platform/alarm/ne_sources.h"
#include "platform/alarm/rule_keys.h"
#include "platform/alarm/validity.h"
#include "platform/base/clock.h"

namespace Zovoru {
namespace {

std::vector<int32_t> numbersOf(const FilterParam* condition) {
  std::vector<int32_t> numbers;
  if (condition) {
    for (const std::string& value : condition->Values) numbers.push_back(leadingNumber(value));
  }
  return numbers;
}

bool admits(const std::vector<int32_t>& numbers, int32_t number) {
  return numbers.empty() || std::ranges::find(numbers, number) != numbers.end();
}

int32_t hhmmss(std::chrono::seconds afterMidnight) {
  const auto second = static_cast<int32_t>(afterMidnight.count());
  return second / 3600 * 10000 + second / 60 % 60 * 100 + second % 60;
}

}  // namespace

RuleSchedule::RuleSchedule(const FilterParamList& conditions)
    : m_daily(numbersOf(findCondition(conditions, RuleKey::TimeMode)) ==
              std::vector{TimeMode::Daily}),
      m_start(readBound(findCondition(conditions, RuleKey::StartTime))),
      m_end(readBound(findCondition(conditions, RuleKey::EndTime))) {
  const FilterParam* times = findCondition(conditions, RuleKey::TimeCond);
  if (times && !isStr2TimeCond(times->Values.front(), m_timeCondition)) {
    m_timeCondition.Weekdays.reset();  // In doubt, operators see the alarm.
  }
}

RuleSchedule::Bound RuleSchedule::readBound(const FilterParam* condition) {
  std::vector<int32_t> numbers = numbersOf(condition);
  numbers.resize(2);
  return {numbers[0], numbers[1]};
}

bool RuleSchedule::includesNow() const {
  const int64_t local = currentLocalTime();
  const std::chrono::local_seconds now{std::chrono::seconds(local)};
  const auto today = std::chrono::floor<std::chrono::days>(now);
  const Bound moment{yyyymmdd(std::chrono::year_month_day(today)), hhmmss(now - today)};
  return (m_daily ? daysInclude(moment) : periodIncludes(moment)) &&
         IsMeetTimeCond(m_timeCondition, local);
}

bool RuleSchedule::periodIncludes(Bound moment) const {
  return moment >= m_start && (m_end.date == kNoDate || moment <= m_end);
}

bool RuleSchedule::daysInclude(Bound moment) const {
  if (moment.date < m_start.date || (m_end.date != kNoDate && moment.date > m_end.date)) {
    return false;
  }
  const bool started = moment.time >= m_start.time;
  if (m_end.time == 0) return started;
  const bool notEnded = moment.time <= m_end.time;
  return m_start.time <= m_end.time ? started && notEnded : started || notEnded;
}

ShieldRule::ShieldRule(const FilterParamList& conditions)
    : m_levels(numbersOf(findCondition(conditions, RuleKey::Level))),
      m_types(numbersOf(findCondition(conditions, RuleKey::Type))),
      m_categories(numbersOf(findCondition(conditions, RuleKey::Category))),
      m_specialStates(numbersOf(findCondition(conditions, RuleKey::SpecialAlarmStatus))),
      m_schedule(conditions) {
  if (numbersOf(findCondition(conditions, RuleKey::Active)) == std::vector{1}) {
    readSources(conditions);
  }
  const Numbers pairs = numbersOf(findCondition(conditions, RuleKey::Info));
  for (size_t i = 1; i < pairs.size(); i += 2) m_kinds.push_back({pairs[i - 1], pairs[i]});
  if (const FilterParam* text = findCondition(conditions, RuleKey::ExtendInfo)) {
    m_patternMustOccur = text->Values.front() != kUnlike;
    m_patterns.assign(std::next(text->Values.begin()), text->Values.end());
  }
}

void ShieldRule::readSources(const FilterParamList& conditions) {
  for (const FilterParam& condition : conditions) {
    if (!isNESource(condition)) continue;
    for (const std::string& value : condition.Values) {
      if (!namesSource(condition, value)) continue;
      if (holdsFdns(condition)) {
        m_objects.insert(value);
      } else if (const int32_t neType = leadingNumber(value); neType != kAny) {
        m_neTypes.insert(neType);  // kAny would stand for every NE type in the index.
      }
    }
  }
  // As it is stored, a rule without NE sources covers every NE.
  const bool namesNone = std::ranges::none_of(conditions, isNESource);
  if (namesNone || coversAllNEs(conditions)) m_neTypes.insert(kAny);
}

bool ShieldRule::hides(const AlmRecord_t& alarm) const {
  return admitsKind(alarm.AlarmInfo) && admits(m_levels, alarm.Level) &&
         admits(m_types, alarm.Type) && admits(m_categories, alarm.LogType) &&
         admits(m_specialStates, alarm.SpecialAlarmStatus) && admitsText(alarm.ExtendInfo) &&
         m_schedule.includesNow();
}

bool ShieldRule::admitsKind(AlarmInfo_t kind) const {
  const auto coversKind = [kind](AlarmInfo_t named) { return covers(named, kind); };
  return m_kinds.empty() || std::ranges::any_of(m_kinds, coversKind);
}

bool ShieldRule::admitsText(const std::string& extendInfo) const {
  const auto occurs = [&](const auto& pattern) { return extendInfo.find(pattern) != pattern.npos; };
  return std::ranges::any_of(m_patterns, occurs) == m_patternMustOccur;
}

}  // namespace Zovoru
