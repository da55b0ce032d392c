// The time of day, the server's time zone and every deliberate wait. A host, or a test, may put its
// own clock in place of the system's. A clock is called from many threads at once.
//
// The functions below never throw: when the host's clock fails, the failure is traced and the
// system's clock answers in its place, so that no operation fails for want of the time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/base/export.h"

namespace Zovoru {

inline constexpr int32_t kSecondsPerDay = 86400;

// Both offsets are in seconds.
struct ZoneOffset {
  int32_t standard = 0;
  int32_t daylightSaving = 0;

  int64_t toLocal(int32_t utc) const { return int64_t{utc} + standard + daylightSaving; }
};

inline int32_t yyyymmdd(std::chrono::year_month_day date) {
  const unsigned mmdd = unsigned{date.month()} * 100 + unsigned{date.day()};
  return int{date.year()} * 10000 + static_cast<int32_t>(mmdd);
}

class ZOVORU_PLATFORM_API Clock {
 public:
  virtual ~Clock() = default;

  // The time since 1970 in UTC.
  virtual std::chrono::milliseconds now() const;
  virtual ZoneOffset zoneAt(int32_t utcSeconds) const;
  virtual void sleep(std::chrono::milliseconds duration);
};

// The clock in force, behind a guard that answers from the system's clock whenever it throws.
ZOVORU_PLATFORM_API std::shared_ptr<Clock> serverClock();

// Null stands for the system's clock.
ZOVORU_PLATFORM_API void setServerClock(std::shared_ptr<Clock> clock);

// Seconds since 1970 in UTC, in the 32 bits that records and clients have for them.
ZOVORU_PLATFORM_API int32_t currentTime();

// Seconds since 1970 in the server's local time.
ZOVORU_PLATFORM_API int64_t currentLocalTime();

// How far ahead of the clock a stamp may be and still count as just made. A clock that runs fast,
// a device's or this host's, leaves stamps hours or a day or two ahead; a stamp further ahead was
// made while the clock ran far ahead and has since been set right.
inline constexpr int32_t kStampLeadSeconds = 7 * kSecondsPerDay;

// How long before `now` the stamp was made (both in seconds since 1970 in UTC), never negative. A
// stamp up to kStampLeadSeconds ahead is 0 seconds old until the clock reaches it, so that what it
// times waits its full time from the stamp. A stamp further ahead is as old as it is far ahead, so
// that what it times ages as usual instead of waiting for the clock to catch up.
constexpr int32_t ageOfStamp(int64_t stamp, int64_t now) {
  const int64_t elapsed = now - stamp;
  const int64_t ahead = -elapsed;
  const int64_t age = elapsed >= 0 ? elapsed : ahead > kStampLeadSeconds ? ahead : 0;
  return static_cast<int32_t>(std::min<int64_t>(age, std::numeric_limits<int32_t>::max()));
}

// The age of the stamp by the clock in force.
inline int32_t secondsSince(int64_t stamp) { return ageOfStamp(stamp, currentTime()); }

ZOVORU_PLATFORM_API void Sleep(int32_t milliseconds);

class ZOVORU_PLATFORM_API QzFMTimeUtil {
 public:
  // The seconds that daylight saving adds to the server's time at that moment.
  static int32_t GetSvrCurrentDstOffset(int32_t utcSeconds);
};

}  // namespace Zovoru
