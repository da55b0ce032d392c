// The weekdays and hours in which a rule applies, in the server's local time. Its text has two
// halves, and an empty half restricts nothing:
//
//   1,2,3,4,5;08:00-12:00,13:00-17:30:30     weekdays (1 is Monday, 7 Sunday); daily ranges
//
// A range includes its start and not its end, which may be 24:00. One that ends before it starts
// covers the evening and the morning of each of the weekdays. All functions are safe from any
// thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/export.h"

namespace Zovoru {

// Seconds after midnight.
struct DailyRange {
  int32_t Start = 0;
  int32_t End = 0;
};

// By default it is always met.
struct tagTimeCond {
  std::bitset<7> Weekdays = 0b1111111;  // Bit 0 is Monday.
  std::vector<DailyRange> Ranges{};     // None stands for the whole day.
};

// False, with the condition left alone, unless the whole text is of that form.
[[nodiscard]] ZOVORU_PLATFORM_API bool isStr2TimeCond(std::string_view text,
                                                      tagTimeCond& condition);

// `localTime` counts seconds since 1970 on the server's clock, like a record's OccurTime.
ZOVORU_PLATFORM_API bool IsMeetTimeCond(const tagTimeCond& condition, int64_t localTime);

// Whether it is met now.
ZOVORU_PLATFORM_API bool IsMeetTimeCond(const tagTimeCond& condition);

}  // namespace Zovoru
