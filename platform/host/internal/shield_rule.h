// A shield rule in the form in which alarms are tested against it. It never changes once compiled.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/alarm/filter_param.h"
#include "platform/alarm/record.h"
#include "platform/alarm/time_condition.h"

namespace Zovoru {

// When a rule is in force, by the server's local time.
class RuleSchedule {
 public:
  explicit RuleSchedule(const FilterParamList& conditions);

  bool includesNow() const;

 private:
  struct Bound {
    int32_t date;  // yyyymmdd, or kNoDate.
    int32_t time;  // hhmmss.

    auto operator<=>(const Bound&) const = default;
  };

  static Bound readBound(const FilterParam* condition);
  bool periodIncludes(Bound moment) const;
  bool daysInclude(Bound moment) const;

  bool m_daily;
  Bound m_start;
  Bound m_end;
  tagTimeCond m_timeCondition;
};

class ShieldRule {
 public:
  // Each condition has at least one value.
  explicit ShieldRule(const FilterParamList& conditions);

  // The NE sources, as the rule managers read them (ne_sources.h). A rule for every NE has the NE
  // type kAny, and an inactive rule has no source.
  const std::set<std::string>& objects() const { return m_objects; }
  const std::set<int32_t>& neTypes() const { return m_neTypes; }

  // For an alarm that one of the sources covers.
  bool hides(const AlmRecord_t& alarm) const;

 private:
  // An empty one admits every number.
  using Numbers = std::vector<int32_t>;

  void readSources(const FilterParamList& conditions);
  bool admitsKind(AlarmInfo_t kind) const;
  bool admitsText(const std::string& extendInfo) const;

  std::set<std::string> m_objects;
  std::set<int32_t> m_neTypes;
  std::vector<AlarmInfo_t> m_kinds;
  Numbers m_levels;
  Numbers m_types;
  Numbers m_categories;
  Numbers m_specialStates;
  StringList m_patterns;
  bool m_patternMustOccur = false;
  RuleSchedule m_schedule;
};

}  // namespace Zovoru
