/*
 * Builds the constant table behind every statistic. Each entry ties an item's id to the request
 * member that selects it, the fields fetched for it, and the functions and members that read,
 * collect, list and spell its values. A run picks entries by their selectors and then works
 * through the chosen ones, so what is peculiar to an item stays in its entry. A reader gets the
 * row from the item's first column onwards and must take only as many columns as the entry has
 * fields.
 */
#include "src/fm/fmquery/statistic_items.h"

#include <array>
#include <chrono>

#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "src/fm/fmquery/statistic_texts.h"

namespace Zovoru::Statistics {
namespace {

using enum Field::Kind;
using Map = CRecStringMap;
using Rec = StatItemRec_t;
using Set = StatItemRec_Set;

int32_t readLong(Columns columns) { return columns[0]; }

// The cast keeps eight bits, so codes have to lie between -128 and 127; 200 would come out as -56.
int8_t readChar(Columns columns) { return static_cast<int8_t>(columns[0]); }

// The order follows the AlarmName entry's fields: para6 fills the first member and Id the second.
// Swapping the fields there means swapping them here.
AlarmInfo_t readKind(Columns columns) { return {columns[0], columns[1]}; }

// The days since 1970 as the number yyyymmdd.
int32_t readDay(Columns columns) {
  // The database has already divided the seconds by 86400, so 19723 stands for 1 January 2024 and
  // becomes 20240101.
  return yyyymmdd(std::chrono::sys_days(std::chrono::days(columns[0])));
}

}  // namespace

// Entries have to stay in id order without gaps, because itemWithId takes id 3 from index 2. The
// array is static, so the pointers that a run keeps to its items stay valid.
std::span<const Item> allItems() {
  // clang-format off
  static const auto items = std::to_array<Item>({
      {StatItemId::NEFDN, &StatItem_t::NEFDN, {{Column, "NEFDNId"}},
       Values<int32_t>{readLong, &Set::setNE, &Rec::lstNE, objectFdn, objectName}},
      {StatItemId::FDN, &StatItem_t::FDN, {{Column, "FDNId"}},
       Values<int32_t>{readLong, &Set::setFDN, &Rec::lstFDN, objectFdn, objectName}},
      {StatItemId::NEType, &StatItem_t::NEType, {{Column, "NEType"}},
       Values<int32_t>{readLong, &Set::setNEType, &Rec::lstNEType,
                       LongToString, MappedName{&Map::NEType, "Unknown NEType %d"}}},
      {StatItemId::AlarmName, &StatItem_t::AlarmName, {{Column, "para6"}, {Column, "Id"}},
       Values<AlarmInfo_t>{readKind, &Set::setAlmInfo, &Rec::lstAlmInfo, kindNumbers, kindName}},
      {StatItemId::AlarmLevel, &StatItem_t::AlarmLevel, {{Column, "AlmLevel"}},
       Values<int8_t>{readChar, &Set::setAlarmLevel, &Rec::lstAlarmLevel,
                      LongToString, MappedName{&Map::Level, "Unknown AlarmLevel %d"}}},
      {StatItemId::AlarmType, &StatItem_t::AlarmType, {{Column, "Type"}},
       Values<int8_t>{readChar, &Set::setAlarmType, &Rec::lstAlarmType,
                      LongToString, MappedName{&Map::Type, "Unknown AlarmType %d"}}},
      {StatItemId::Category, &StatItem_t::Category, {{Category}},
       Values<int8_t>{readChar, &Set::setCategory, &Rec::lstCategory,
                      LongToString, MappedName{&Map::LogType, "Unknown Category %d"}}},
      // Run::encodeStates has put the state's code into the first column before it is read.
      {StatItemId::Status, &StatItem_t::Status,
       {{StateFlag, "IsCleared"}, {StateFlag, "IsConfirmed"}},
       Values<int8_t>{readChar, &Set::setStatus, &Rec::lstStatus,
                      LongToString, MappedName{&Map::Status, "Unknown Status %d"}}},
      {StatItemId::Day, &StatItem_t::Day, {{Day}},
       Values<int32_t>{readDay, &Set::setDay, &Rec::lstDay,
                       LongToString, MappedName{&Map::Date, "Unknown Day %ld"}}},
      {StatItemId::Hour, &StatItem_t::Hour, {{Hour}},
       Values<int32_t>{readLong, &Set::setHour, &Rec::lstHour,
                       LongToString, MappedName{&Map::GetHourString, "Unknown Hour %ld"}}},
      {StatItemId::LinkFDN, &StatItem_t::LinkFDN, {{Column, "LinkFDNId"}},
       Values<int32_t>{readLong, &Set::setLinkFDN, &Rec::lstLinkFDN, storedFdn, linkName},
       "LinkFDNId != -1"},
      {StatItemId::LinkType, &StatItem_t::LinkType, {{Column, "LinkType"}},
       Values<int32_t>{readLong, &Set::setLinkType, &Rec::lstLinkType,
                       LongToString, MappedName{&Map::LinkType, "Unknown LinkType %ld"}},
       "LinkType != -1"},
  });
  // clang-format on
  return items;
}

}  // namespace Zovoru::Statistics
