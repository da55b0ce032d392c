// The kind of an alarm: what rules, knowledge, name groups and statistics are keyed by.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "platform/base/batch_result.h"

namespace Zovoru {

// As an NE type or an alarm id, stands for every one.
inline constexpr int32_t kAny = -1;

inline constexpr int32_t kManagementSystemNEType = 100000;

struct AlarmInfo_t {
  int32_t NEType = 0;  // Also called the group of the alarm.
  int32_t AlarmID = 0;

  auto operator<=>(const AlarmInfo_t&) const = default;
};

// Whether a rule's number or kind, in which kAny may stand, takes in that of an alarm.
inline bool covers(int32_t named, int32_t actual) { return named == kAny || named == actual; }
inline bool covers(AlarmInfo_t named, AlarmInfo_t actual) {
  return covers(named.AlarmID, actual.AlarmID) && covers(named.NEType, actual.NEType);
}

// A name of an alarm kind.
struct AlmExp_t {
  AlarmInfo_t AlarmInfo{};
  std::string Name{};

  bool operator==(const AlmExp_t&) const = default;
};

using FailedKinds = FailureMap<AlarmInfo_t>;

inline void addFailedInfo(FailedKinds& failures, AlarmInfo_t kind, int32_t code) {
  failures[code].push_back(kind);
}

}  // namespace Zovoru
