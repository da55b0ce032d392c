/*
 * Translates the typed fields of a condition into SQL with bound values, and repeats the state
 * test on a record held in memory. Each helper handles one field, and getSqlCond joins their
 * results, in which an empty condition restricts nothing.
 */
#include "platform/alarm/condition.h"

#include <algorithm>
#include <map>

#include "platform/sql/tools.h"

namespace Zovoru {
namespace {

// Each of these takes the table's name with its dot, and gives the empty condition for an empty
// field.

SACondition oneOfNEs(const std::string& table, const std::vector<std::string>& nes) {
  if (nes.empty()) return {};
  // One mark stands from the start and the loop adds one for each further NE, so three NEs give
  // "?,?,?". An empty list must have returned before this, or the mark would have no value.
  std::string marks = "?";
  for (size_t i = 1; i < nes.size(); ++i) marks += ",?";
  return {table + "NEFDN in (" + marks + ")", {nes.begin(), nes.end()}};
}

SACondition oneOfKinds(const std::string& table, const std::vector<AlarmInfo_t>& kinds) {
  // Kinds {5,1}, {5,2} and {7,kAny} become two choices: para6 = 5 with Id 1 or 2, and para6 = 7
  // with no test of Id.
  std::map<int32_t, std::vector<int32_t>> idsByNEType;
  for (const AlarmInfo_t kind : kinds) idsByNEType[kind.NEType].push_back(kind.AlarmID);
  std::vector<SACondition> choices;
  for (const auto& [neType, ids] : idsByNEType) {
    const bool everyId = std::ranges::count(ids, kAny) > 0;
    if (neType == kAny && everyId) return {};
    choices.push_back(allOf({neType == kAny ? "" : SACondition(table + "para6 = ?", {neType}),
                             everyId ? "" : isAnyOf(table + "Id", ids)}));
  }
  return anyOf(choices);
}

SACondition oneOfCodes(const std::string& column, const std::vector<int8_t>& codes) {
  return codes.empty() ? "" : isAnyOf(column, codes);
}

SACondition oneOfStates(const std::string& table, const std::vector<AlarmState>& states) {
  if (states.empty()) return {};
  // This choice is never true. It makes a list that names only states absent from kAlarmStates
  // select nothing.
  std::vector<SACondition> choices{"1 = 0"};
  for (const auto& [state, cleared, acknowledged] : kAlarmStates) {
    if (std::ranges::count(states, state) == 0) continue;
    choices.push_back(SACondition(table + "IsCleared = ? and ", {cleared}) +
                      SACondition(table + "IsConfirmed = ?", {acknowledged}));
  }
  return anyOf(choices);
}

SACondition within(const std::string& table, const TimeRange& range) {
  constexpr TimeRange kAlways;
  // Type is not compared, so the full range adds no condition under either clock.
  if (range.Start == kAlways.Start && range.End == kAlways.End) return {};
  const char* column = range.Type == TimeType::ServerLocal ? "OccurTime" : "OccurUtc";
  return {table + column + " between ? and ?", {range.Start, range.End}};
}

SACondition mentions(const std::string& table, const std::string& text) {
  if (text.empty()) return {};
  const std::string pattern = "%" + CFMDBTools::getFiltSql(text) + "%";
  return anyOf({CFMDBTools::like(table + "MoName", pattern),
                CFMDBTools::like(table + "ExtendInfo", pattern),
                CFMDBTools::like(table + "shortComment", pattern)});
}

}  // namespace

SACondition TargetConditionCode::getSqlCond(const std::string& table, int32_t category) const {
  const std::string prefix = table + ".";
  return allOf({oneOfNEs(prefix, NEs), oneOfKinds(prefix, AlarmKinds),
                oneOfCodes(prefix + "AlmLevel", Levels), oneOfCodes(prefix + "Type", Types),
                category == LogCategory::Events ? "" : oneOfStates(prefix, States),
                within(prefix, Time), mentions(prefix, Text)});
}

bool TargetConditionCode::filterByStatus(const AlmRecord_t& record) const {
  if (States.empty() || record.LogType == RecordType::Event) return true;
  // A pair of flags that kAlarmStates does not hold has no state, so the record fails whatever
  // States lists.
  const auto state = alarmStateOf(record.IsCleared, record.IsConfirmed);
  return state && std::ranges::count(States, *state) > 0;
}

}  // namespace Zovoru
