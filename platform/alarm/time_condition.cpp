/*
 * Parses the text of a time condition and tests moments against the result. Parsing is strict, and
 * one bad weekday or range rejects the whole text. A test picks the weekday first and then needs
 * one matching range, if there are any.
 */
#include "platform/alarm/time_condition.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/base/clock.h"
#include "platform/base/text.h"

namespace Zovoru {
namespace {

// "hh:mm" or "hh:mm:ss", as seconds after midnight.
std::optional<int32_t> readTimeOfDay(std::string_view text) {
  StringList fields = ZeltUtils::split(text, ':');
  if (fields.size() == 2) fields.emplace_back("00");
  if (fields.size() != 3) return std::nullopt;
  int32_t seconds = 0;
  for (const std::string& field : fields) {
    const int32_t number = leadingNumber(field);
    // The limit of 60 also lets hours above 24 through; the check of the total below stops them.
    // "24:00" gives 86400 and passes, "24:01" gives 86460 and fails.
    if (field.size() != 2 || !isAllDigitNumStr(field) || number >= 60) return std::nullopt;
    seconds = seconds * 60 + number;
  }
  return seconds <= kSecondsPerDay ? std::optional(seconds) : std::nullopt;
}

bool readRanges(std::string_view text, std::vector<DailyRange>& ranges) {
  for (const std::string& range : ZeltUtils::split(text, ',')) {
    const StringList ends = ZeltUtils::split(range, '-');
    if (ends.size() != 2) return false;
    const auto start = readTimeOfDay(ends.front());
    const auto end = readTimeOfDay(ends.back());
    // Equal ends are refused because includes() would take them as a range past midnight that
    // covers the whole day.
    if (!start || !end || *start == *end || *start == kSecondsPerDay) return false;
    ranges.push_back({*start, *end});
  }
  return true;
}

bool readWeekdays(std::string_view text, std::bitset<7>& weekdays) {
  if (!text.empty()) weekdays.reset();
  for (const std::string& day : ZeltUtils::split(text, ',')) {
    if (day.size() != 1 || day[0] < '1' || day[0] > '7') return false;
    weekdays.set(day[0] - '1');
  }
  return true;
}

bool includes(DailyRange range, int64_t second) {
  const bool started = second >= range.Start;
  const bool notEnded = second < range.End;
  // For 22:00-06:00, 23:00 has started and 05:00 has not ended, so both match; noon does neither.
  return range.Start < range.End ? started && notEnded : started || notEnded;
}

}  // namespace

bool isStr2TimeCond(std::string_view text, tagTimeCond& condition) {
  const StringList halves = ZeltUtils::split(text, ';');
  // Parsed into a local value, so that a failure halfway leaves the caller's condition untouched.
  tagTimeCond read;
  if (halves.size() != 2 || !readWeekdays(halves.front(), read.Weekdays) ||
      !readRanges(halves.back(), read.Ranges)) {
    return false;
  }
  condition = std::move(read);
  return true;
}

bool IsMeetTimeCond(const tagTimeCond& condition, int64_t localTime) {
  const std::chrono::local_seconds moment{std::chrono::seconds(localTime)};
  const auto day = std::chrono::floor<std::chrono::days>(moment);
  // The weekday is that of the moment itself: with Monday alone, 22:00-06:00 covers early and late
  // Monday, not Tuesday morning.
  if (!condition.Weekdays[std::chrono::weekday(day).iso_encoding() - 1]) return false;
  const auto includesMoment = [&](DailyRange range) {
    return includes(range, (moment - day).count());
  };
  return condition.Ranges.empty() || std::ranges::any_of(condition.Ranges, includesMoment);
}

bool IsMeetTimeCond(const tagTimeCond& condition) {
  return IsMeetTimeCond(condition, currentLocalTime());
}

}  // namespace Zovoru
