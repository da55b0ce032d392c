// The time of day, the server's time zone and every deliberate wait. A host, or a test, may put its
// own clock in place of the system's. A clock is called from many threads at once.
#pragma once

#include <chrono>
#include <cstdint>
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

ZOVORU_PLATFORM_API std::shared_ptr<Clock> serverClock();

// Null stands for the system's clock.
ZOVORU_PLATFORM_API void setServerClock(std::shared_ptr<Clock> clock);

// Seconds since 1970 in UTC, in the 32 bits that records and clients have for them.
ZOVORU_PLATFORM_API int32_t currentTime();

// Seconds since 1970 in the server's local time.
ZOVORU_PLATFORM_API int64_t currentLocalTime();

// Negative when the clock has been set back to before that time.
inline int32_t secondsSince(uint32_t time) { return static_cast<int32_t>(currentTime() - time); }

ZOVORU_PLATFORM_API void Sleep(int32_t milliseconds);

class ZOVORU_PLATFORM_API QzFMTimeUtil {
 public:
  // The seconds that daylight saving adds to the server's time at that moment.
  static int32_t GetSvrCurrentDstOffset(int32_t utcSeconds);
};

}  // namespace Zovoru
