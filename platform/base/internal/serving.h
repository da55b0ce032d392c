// How startPlatform and stopPlatform change what PlatformCall admits. Not for hosts.
#pragma once

#include "platform/base/export.h"

namespace Zovoru::PlatformServing {

// Admits calls, in this process only.
ZOVORU_PLATFORM_API void begin();

// Refuses new calls. False when there is nothing for this process to stop: the platform is not
// its own, or another stop is under way.
[[nodiscard]] ZOVORU_PLATFORM_API bool refuseCalls();

// Waits for the calls under way to end, except the caller's own when it is inside one. It waits as
// long as they take: what they use may not go while they run. `who` names the waiter in the trace
// that tells how many it waits for.
void awaitCallsUnderWay(const char* who);

// The stop is done; calls stay refused until the next begin().
void stopped();

// For tests: serving() answers false while the platform goes on serving, as once a stop has begun,
// until the next start.
ZOVORU_PLATFORM_API void pretendStopping(bool pretend) noexcept;

}  // namespace Zovoru::PlatformServing
