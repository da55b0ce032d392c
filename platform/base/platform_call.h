// Whether the platform serves calls, and the calls that it is serving. It serves from startPlatform
// until stopPlatform, and only in the process that started it: a child forked meanwhile inherits a
// copy of the managers, the connections and the claim, none of which are its own to use or close.
//
// A call is under way while any of it is: a database operation, which passes a PlatformCall in the
// connection guard, a pack of work on the queue, which passes one too, and a call of a service of
// the host (a notice, a timer, an audit record, a device), which opens a CallUnderWay. The stop
// waits for all of them, and the next start does too before it deletes what the stop put aside.
// The current alarms and the start-up synchronisation ask refusalHere() as well.
//
// The outermost of them on a thread costs one atomic increment and decrement; those that it opens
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

// Counts the part of a call that is in the host's hands, and refuses nothing: a notice of a change
// that is committed is delivered, even while the platform stops, and the stop waits for it.
class ZOVORU_PLATFORM_API CallUnderWay {
 public:
  CallUnderWay() noexcept;
  ~CallUnderWay();
  CallUnderWay(const CallUnderWay&) = delete;
  CallUnderWay& operator=(const CallUnderWay&) = delete;

 private:
  bool m_outermost;
};

namespace PlatformServing {

// Whether this process is a child forked while the platform ran in its parent.
ZOVORU_PLATFORM_API bool inherited() noexcept;

// Whether the platform serves calls in this process. Long work asks it between its steps, so as to
// end early once a stop has begun.
ZOVORU_PLATFORM_API bool serving() noexcept;

}  // namespace PlatformServing

}  // namespace Zovoru
