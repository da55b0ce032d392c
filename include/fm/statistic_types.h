// The request and the results of an alarm statistic. All of these are plain values.
#pragma once

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "platform/alarm/alarm_info.h"

namespace Zovoru {

// What a statistic can group by.
namespace StatItemId {
inline constexpr int8_t NEFDN = 1;
inline constexpr int8_t FDN = 2;
inline constexpr int8_t NEType = 3;
inline constexpr int8_t AlarmName = 4;
inline constexpr int8_t AlarmLevel = 5;
inline constexpr int8_t AlarmType = 6;
inline constexpr int8_t Category = 7;
inline constexpr int8_t Status = 8;
inline constexpr int8_t Day = 9;
inline constexpr int8_t Hour = 10;
inline constexpr int8_t LinkFDN = 11;
inline constexpr int8_t LinkType = 12;
}  // namespace StatItemId

// The items of a result, outermost first.
using StatItemIds = std::list<int8_t>;

inline constexpr int8_t kMaxStatItems = 4;
inline constexpr int32_t kMaxStatCells = 400000;

// Chooses one to four items. A plain statistic takes those above 0, in the order of their ids. In a
// top-N statistic the numbers 1 to 4 are positions, and the first item is the one that is ranked.
struct StatItem_t {
  int8_t NEFDN = 0;
  int8_t FDN = 0;
  int8_t NEType = 0;
  int8_t AlarmName = 0;
  int8_t AlarmLevel = 0;
  int8_t AlarmType = 0;
  int8_t Category = 0;
  int8_t Status = 0;  // Not together with events.
  int8_t Day = 0;
  int8_t Hour = 0;
  int8_t LinkFDN = 0;  // Either link item leaves out the records without a link.
  int8_t LinkType = 0;
};

// The distinct values of each chosen item, ascending, and their counts. The values of a ranked item
// go by descending total instead. Objects appear as the ids of CFdnManager.
struct StatItemRec_t {
  std::vector<int32_t> lstNE{};
  std::vector<int32_t> lstFDN{};
  std::vector<int32_t> lstNEType{};
  std::vector<AlarmInfo_t> lstAlmInfo{};
  std::vector<int8_t> lstAlarmLevel{};
  std::vector<int8_t> lstAlarmType{};
  std::vector<int8_t> lstCategory{};  // See LogCategory.
  std::vector<int8_t> lstStatus{};    // See AlarmState.
  std::vector<int32_t> lstDay{};      // As the number yyyymmdd.
  std::vector<int32_t> lstHour{};
  // One cell for each combination of values, row by row with the first item outermost.
  std::vector<int32_t> lstData{};
  std::vector<int32_t> lstLinkFDN{};
  std::vector<int32_t> lstLinkType{};

  bool operator==(const StatItemRec_t&) const = default;
};

// The values of each item while they are being collected.
struct StatItemRec_Set {
  std::set<int32_t> setNE{};
  std::set<int32_t> setFDN{};
  std::set<int32_t> setNEType{};
  std::set<AlarmInfo_t> setAlmInfo{};
  std::set<int8_t> setAlarmLevel{};
  std::set<int8_t> setAlarmType{};
  std::set<int8_t> setCategory{};
  std::set<int8_t> setStatus{};
  std::set<int32_t> setDay{};
  std::set<int32_t> setHour{};
  std::set<int32_t> setLinkFDN{};
  std::set<int32_t> setLinkType{};
};

// How a text result spells its values. Any other number also stands for names.
namespace StatTextForm {
inline constexpr int32_t Names = 0;
inline constexpr int32_t Numbers = 1;  // Objects appear as their FDNs.
}  // namespace StatTextForm

// A StatItemRec_t for display: one text for each value of the first to the fourth item, and the
// cells.
struct StatRlt_t {
  std::list<std::string> item1s{};
  std::list<std::string> item2s{};
  std::list<std::string> item3s{};
  std::list<std::string> item4s{};
  std::list<int32_t> data{};
};

// Hosts pass the following among themselves. The library neither reads nor fills them.

struct IntExtParamInCond {
  int32_t ParamID = 0;
  int32_t Operator = 0;
  std::list<int32_t> Values{};
};

struct StrExtParamInCond {
  int32_t ParamID = 0;
  int32_t Operator = 0;
  std::list<std::string> Values{};
};

struct StatFilter_t {
  std::list<std::string> NEs{};
  std::list<std::string> FDNs{};
  std::list<int32_t> NETypes{};
  std::list<AlarmInfo_t> AlarmKinds{};
  std::list<int8_t> Levels{};
  std::list<int8_t> Types{};
  std::list<int8_t> Categories{};
  std::list<int8_t> States{};
  std::list<std::string> LinkFDNs{};
  std::list<int32_t> LinkTypes{};
  std::list<IntExtParamInCond> IntExtParams{};
  std::list<StrExtParamInCond> StrExtParams{};
};

}  // namespace Zovoru
