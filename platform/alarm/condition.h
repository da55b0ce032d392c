// What a query or a statistic selects, and in which order. A host fills in typed fields, never SQL.
// All of these are plain values.
#pragma once

#include <cstdint>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include "platform/alarm/record.h"
#include "platform/base/export.h"
#include "platform/sql/sql_text.h"

namespace Zovoru {

// Which clock the times of a condition, and the days and hours of a statistic, refer to.
namespace TimeType {
inline constexpr int32_t Utc = 1;
inline constexpr int32_t ServerLocal = 2;
}  // namespace TimeType

// When a record occurred, in seconds since 1970. Both ends count.
struct TimeRange {
  int32_t Type = TimeType::Utc;
  int32_t Start = std::numeric_limits<int32_t>::min();
  int32_t End = std::numeric_limits<int32_t>::max();
};

// A record must meet every field that is filled, and one value of each list.
class ZOVORU_PLATFORM_API TargetConditionCode {
 public:
  TargetConditionCode() = default;
  explicit TargetConditionCode(char logType) : LogTypes{logType} {}

  // A query reads the first of these, a statistic all of them. See LogCategory.
  std::list<int32_t> LogTypes;
  std::vector<std::string> NEs;         // The FDNs of NEs.
  std::vector<AlarmInfo_t> AlarmKinds;  // kAny may stand in either part.
  std::vector<int8_t> Levels;
  std::vector<int8_t> Types;
  std::vector<AlarmState> States;  // Events pass whatever these are.
  TimeRange Time;
  std::string Text;  // Occurs in the object's name, the extended information or the comment.

  // The first log type, or 0.
  int32_t getLogType() const { return LogTypes.empty() ? 0 : LogTypes.front(); }
  void getLogType(std::list<int32_t>& logTypes) const { logTypes = LogTypes; }
  int32_t getTimeType() const { return Time.Type; }
  const TimeRange& getTimeRange() const { return Time; }

  // The condition on a table of that log category: parenthesised, with every value bound, and empty
  // when it selects everything.
  SACondition getSqlCond(const std::string& table, int32_t category) const;

  // Whether the record is still in one of the states.
  bool filterByStatus(const AlmRecord_t& record) const;
};

enum class SortField : uint8_t {
  Csn,
  OccurTime,
  ClearTime,
  AckTime,
  Level,
  Type,
  NE,
  NEType,
  Object,
  AlarmId,
};

// Records that all keys leave equal go by ascending CSN.
struct FieldSortItem_t {
  SortField Field = SortField::Csn;
  bool Descending = false;
};

using SortKeys = std::vector<FieldSortItem_t>;

}  // namespace Zovoru
