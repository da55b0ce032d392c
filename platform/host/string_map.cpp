/*
 * Turns numeric codes, packed dates, hours and object names into the text that operators read.
 * Fixed codes are looked up in tables, the names of NE and link types come from the inventory, and
 * dates and hours are checked and formatted. On Fail the output text stays as it was.
 */
#include "platform/host/string_map.h"

#include <fmt/core.h>

#include <chrono>
#include <span>

#include "platform/base/result.h"
#include "platform/host/inventory.h"
#include "platform/host/services.h"

namespace Zovoru {
namespace {

// Each code is its position in the list, from 1. There is no state 5.
constexpr auto kCategoryNames =
    std::to_array<std::string_view>({"Current alarms", "Events", "History alarms"});
// The empty fifth entry keeps 6 and 7 at their places, and nameOfCode refuses it like a code out
// of range.
constexpr auto kStateNames = std::to_array<std::string_view>({"Active", "Cleared", "Acknowledged",
                                                              "Cleared and acknowledged", "",
                                                              "Acknowledged event", "Event"});

constexpr int32_t kHoursPerDay = 24;

int32_t nameOfCode(std::span<const std::string_view> names, int32_t code, std::string& text) {
  // The range is tested before the list is indexed. With the three categories, 3 gives "History
  // alarms", while 0 and 4 fail.
  if (code < 1 || code > std::ssize(names) || names[code - 1].empty()) return Result::Fail;
  text = names[code - 1];
  return Result::Ok;
}

using TypeName = std::optional<std::string> (NEInventory::*)(int32_t) const;

std::optional<std::string> askInventory(TypeName name, int32_t type) {
  // The call through the member pointer is still virtual, so a host's override answers. An
  // exception gives no name, just as an unknown type does.
  return callHost("CRecStringMap", std::optional<std::string>(),
                  [&](auto& host) { return (*host.inventory.*name)(type); });
}

}  // namespace

const CRecStringMap* CRecStringMap::Instance() {
  static const CRecStringMap map;
  return &map;
}

int32_t CRecStringMap::Level(int32_t level, std::string& text) const {
  return nameOfCode(kAlarmLevelNames, level, text);
}

int32_t CRecStringMap::Type(int32_t type, std::string& text) const {
  return nameOfCode(kAlarmTypeNames, type, text);
}

int32_t CRecStringMap::LogType(int32_t category, std::string& text) const {
  return nameOfCode(kCategoryNames, category, text);
}

int32_t CRecStringMap::Status(int32_t state, std::string& text) const {
  return nameOfCode(kStateNames, state, text);
}

int32_t CRecStringMap::Date(int32_t yyyymmdd, std::string& text) const {
  const int32_t year = yyyymmdd / 10000;
  const int32_t month = yyyymmdd / 100 % 100;
  const int32_t day = yyyymmdd % 100;
  // The year is bounded first, because chrono::year need not hold more than 32767 and a large
  // input gives up to 214748. The calendar then decides: 20240229 becomes "2024-02-29", but
  // 20230229 fails.
  if (year < 1 || year > 9999 || !(std::chrono::year(year) / month / day).ok()) return Result::Fail;
  text = fmt::format("{:04}-{:02}-{:02}", year, month, day);
  return Result::Ok;
}

int32_t CRecStringMap::GetHourString(int32_t hour, std::string& text) const {
  if (hour < 0 || hour >= kHoursPerDay) return Result::Fail;
  // Both ends use the same argument, so 7 gives "07:00-07:59".
  text = fmt::format("{0:02}:00-{0:02}:59", hour);
  return Result::Ok;
}

int32_t CRecStringMap::NEType(int32_t neType, std::string& text) const {
  const auto name = askInventory(&NEInventory::neTypeName, neType);
  if (!name) return Result::Fail;
  text = *name;
  return Result::Ok;
}

int32_t CRecStringMap::LinkType(int32_t linkType, std::string& text) const {
  const auto name = askInventory(&NEInventory::linkTypeName, linkType);
  // A link type whose name is empty counts as one without a name.
  if (!name || name->empty()) return Result::Fail;
  text = *name;
  return Result::Ok;
}

std::string CRecStringMap::getnefdnOIDName(const std::string& object) const {
  const std::string own = fromStoredName(object);
  // With `own` as the fallback, an exception ends like an inventory that knows no other name: the
  // comparison below holds and the object is returned unchanged.
  const std::string name = callHost("CRecStringMap::getnefdnOIDName", own,
                                    [&](auto& host) { return host.inventory->displayName(own); });
  // An object that goes by its own name is shown as it is stored, which tells it from the others.
  // Otherwise operators read the name, in which bytes that are not UTF-8 may become U+FFFD.
  return name == own ? object : toStorableText(name);
}

}  // namespace Zovoru
