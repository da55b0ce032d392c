// The codes of alarm levels, types and states. Stored rules name the types by these texts, so they
// never change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Zovoru {

// Each code is its position in the list, from 1.
inline constexpr auto kAlarmLevelNames =
    std::to_array<std::string_view>({"Critical", "Major", "Minor", "Warning", "Indeterminate"});
inline constexpr auto kAlarmTypeNames = std::to_array<std::string_view>(
    {"Communications", "QualityOfService", "Processing", "Equipment", "Environmental", "Security"});

inline constexpr int32_t kAlarmLevelMax = kAlarmLevelNames.size();
inline constexpr int32_t kAlarmTypeMax = kAlarmTypeNames.size();

// What a query or a statistic reads.
namespace LogCategory {
inline constexpr int8_t CurrentAlarms = 1;
inline constexpr int8_t Events = 2;
inline constexpr int8_t HistoryAlarms = 3;
}  // namespace LogCategory

// What a record is, wherever it is stored.
namespace RecordType {
inline constexpr int8_t Alarm = 1;
inline constexpr int8_t Event = 3;
inline constexpr int8_t SynchronisedAlarm = 15;
}  // namespace RecordType

// The cleared flag of an event, which is never cleared.
inline constexpr int8_t kNotClearable = -1;

enum class AlarmState : int8_t {
  Active = 1,
  Cleared = 2,
  Acknowledged = 3,
  ClearedAndAcknowledged = 4,
  AcknowledgedEvent = 6,
  Event = 7,
};

struct AlarmStateFlags {
  AlarmState state;
  int8_t cleared;
  int8_t acknowledged;
};

inline constexpr auto kAlarmStates = std::to_array<AlarmStateFlags>({
    {AlarmState::Active, 0, 0},
    {AlarmState::Cleared, 1, 0},
    {AlarmState::Acknowledged, 0, 1},
    {AlarmState::ClearedAndAcknowledged, 1, 1},
    {AlarmState::AcknowledgedEvent, kNotClearable, 1},
    {AlarmState::Event, kNotClearable, 0},
});

constexpr std::optional<AlarmState> alarmStateOf(int8_t cleared, int8_t acknowledged) {
  for (const AlarmStateFlags& flags : kAlarmStates) {
    if (flags.cleared == cleared && flags.acknowledged == acknowledged) return flags.state;
  }
  return std::nullopt;
}

}  // namespace Zovoru
