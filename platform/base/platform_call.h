// Whether the platform serves calls, and the calls that it is serving. It serves from startPlatform
// until stopPlatform, and only in the process that started it: a child forked meanwhile inherits a
// copy of the managers, the connections and the claim, none of which are its own to use or close.
//
// Every database operation passes a PlatformCall in the connection guard, and so does each pack of
// work on the queue; the current alarms and the start-up synchronisation ask refusalHere() as well.
// The outermost call of a thread costs one atomic increment and decrement; the calls that it makes
// in turn are admitted with it, even while a stop waits for it. Safe from any thread.
#pragma once

#include <cstdint>

#include "platform/base/export.h"
#include "platform/base/result.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API PlatformCall {
 public:
  PlatformCall() noexcept;
  ~PlatformCall();
  PlatformCall(const PlatformCall&) = delete;
  PlatformCall& operator=(const PlatformCall&) = delete;

  explicit operator bool() const noexcept { return m_refusal == Result::Ok; }
  // NotRunning or OtherProcess when refused.
  int32_t refusal() const noexcept { return m_refusal; }
  // Why it was refused, for a trace.
  const char* why() const noexcept;

  // Ok while the platform serves this thread's calls, else the refusal, without counting a call.
  static int32_t refusalHere() noexcept;

 private:
  int32_t m_refusal;
  bool m_outermost = false;
};

// For startPlatform and stopPlatform.
namespace PlatformServing {

// Whether this process is a child forked while the platform ran in its parent.
ZOVORU_PLATFORM_API bool inherited() noexcept;

// Admits calls, in this process only.
ZOVORU_PLATFORM_API void begin();

// Refuses new calls. False when there is nothing for this process to stop: the platform is not
// its own, or another stop is under way.
[[nodiscard]] ZOVORU_PLATFORM_API bool refuseCalls();

// Waits for the calls under way to end, except the caller's own when it stops from inside one.
ZOVORU_PLATFORM_API void awaitCallsUnderWay();

// The stop is done; calls stay refused until the next begin().
ZOVORU_PLATFORM_API void stopped();

}  // namespace PlatformServing

}  // namespace Zovoru
