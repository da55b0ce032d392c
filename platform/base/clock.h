// The time of day, the server's time zone and every deliberate wait. A host, or a test, may put its
// own clock in place of the system's. A clock is called from many threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/base/export.h"

namespace Zovoru {

inline constexpr int32_t kSecondsPerDay = 86400;

// Local time is UTC plus both offsets, which are in seconds.
struct ZoneOffset {
  int32_t standard = 0;
  int32_t daylightSaving = 0;
};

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

// Negative when the clock has been set back to before that time.
inline int32_t secondsSince(uint32_t time) { return static_cast<int32_t>(currentTime() - time); }

ZOVORU_PLATFORM_API void Sleep(int32_t milliseconds);

class ZOVORU_PLATFORM_API QzFMTimeUtil {
 public:
  // The seconds that daylight saving adds to the server's time at that moment.
  static int32_t GetSvrCurrentDstOffset(int32_t utcSeconds);
};

}  // namespace Zovoru
