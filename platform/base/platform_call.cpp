#include "platform/base/platform_call.h"

#include <pthread.h>

#include <atomic>
#include <mutex>

#include "platform/base/internal/serving.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

enum class Serving : uint8_t { Stopped, Running, Stopping, Inherited };

std::atomic<Serving> g_serving = Serving::Stopped;
std::atomic<bool> g_stoppingPretended = false;
// The outermost calls under way, on all threads.
std::atomic<int32_t> g_callsUnderWay = 0;
// Those that wait for g_callsUnderWay to fall, so that a call that ends wakes them.
std::atomic<int32_t> g_awaiting = 0;
// How deep this thread is in calls under way.
thread_local int32_t t_depth = 0;

// None of what a child inherits from a running platform is its own, whatever calls were under way.
void afterForkInChild() {
  if (g_serving.load() != Serving::Stopped) g_serving.store(Serving::Inherited);
}

void watchForks() {
  static std::once_flag registered;
  std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, afterForkInChild); });
}

int32_t refusalFor(Serving serving) {
  return serving == Serving::Inherited ? Result::OtherProcess : Result::NotRunning;
}

void endOutermost() noexcept {
  g_callsUnderWay.fetch_sub(1);
  if (g_awaiting.load() > 0) g_callsUnderWay.notify_all();
}

}  // namespace

PlatformCall::PlatformCall() noexcept : m_refusal(Result::Ok) {
  const Serving serving = g_serving.load();
  if (t_depth > 0 && (serving == Serving::Running || serving == Serving::Stopping)) {
    ++t_depth;
    return;
  }
  if (serving != Serving::Running) {
    m_refusal = refusalFor(serving);
    return;
  }
  // Counted before the second look, so that a stop either sees this call or refuses it.
  g_callsUnderWay.fetch_add(1);
  if (const Serving now = g_serving.load(); now != Serving::Running) {
    endOutermost();
    m_refusal = refusalFor(now);
    return;
  }
  m_outermost = true;
  ++t_depth;
}

PlatformCall::~PlatformCall() {
  if (m_refusal != Result::Ok) return;
  --t_depth;
  if (m_outermost) endOutermost();
}

const char* PlatformCall::why() const noexcept {
  switch (m_refusal) {
    case Result::Ok:
      return "admitted";
    case Result::OtherProcess:
      return "the platform was started by the parent of this process, which serves its calls alone";
    default:
      return "the platform is not running";
  }
}

int32_t PlatformCall::refusalHere() noexcept {
  const Serving serving = g_serving.load();
  if (serving == Serving::Running) return Result::Ok;
  if (serving == Serving::Stopping && t_depth > 0) return Result::Ok;
  return refusalFor(serving);
}

CallUnderWay::CallUnderWay() noexcept : m_outermost(t_depth++ == 0) {
  if (m_outermost) g_callsUnderWay.fetch_add(1);
}

CallUnderWay::~CallUnderWay() {
  --t_depth;
  if (m_outermost) endOutermost();
}

namespace PlatformServing {

bool inherited() noexcept { return g_serving.load() == Serving::Inherited; }

bool serving() noexcept { return g_serving.load() == Serving::Running && !g_stoppingPretended; }

void pretendStopping(bool pretend) noexcept { g_stoppingPretended = pretend; }

void begin() {
  watchForks();
  g_stoppingPretended = false;
  g_serving.store(Serving::Running);
}

bool refuseCalls() {
  Serving expected = g_serving.load();
  do {
    if (expected == Serving::Inherited || expected == Serving::Stopping) return false;
  } while (!g_serving.compare_exchange_weak(expected, Serving::Stopping));
  return true;
}

void awaitCallsUnderWay(const char* who) {
  const int32_t own = t_depth > 0 ? 1 : 0;
  g_awaiting.fetch_add(1);
  int32_t now = g_callsUnderWay.load();
  if (now > own) traceInfo("%s waits for %d calls under way", who, now - own);
  for (; now > own; now = g_callsUnderWay.load()) g_callsUnderWay.wait(now);
  g_awaiting.fetch_sub(1);
}

void stopped() {
  Serving expected = Serving::Stopping;
  g_serving.compare_exchange_strong(expected, Serving::Stopped);
}

}  // namespace PlatformServing

}  // namespace Zovoru
