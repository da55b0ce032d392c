#include "platform/base/platform_call.h"

#include <pthread.h>

#include <atomic>
#include <mutex>

namespace Zovoru {
namespace {

enum class Serving : uint8_t { Stopped, Running, Stopping, Inherited };

std::atomic<Serving> g_serving = Serving::Stopped;
// The outermost calls under way, on all threads.
std::atomic<int32_t> g_callsUnderWay = 0;
// How deep this thread is in admitted calls.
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
    g_callsUnderWay.fetch_sub(1);
    g_callsUnderWay.notify_all();
    m_refusal = refusalFor(now);
    return;
  }
  m_outermost = true;
  ++t_depth;
}

PlatformCall::~PlatformCall() {
  if (m_refusal != Result::Ok) return;
  --t_depth;
  if (!m_outermost) return;
  g_callsUnderWay.fetch_sub(1);
  if (g_serving.load() == Serving::Stopping) g_callsUnderWay.notify_all();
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

namespace PlatformServing {

bool inherited() noexcept { return g_serving.load() == Serving::Inherited; }

void begin() {
  watchForks();
  g_serving.store(Serving::Running);
}

bool refuseCalls() {
  Serving expected = g_serving.load();
  do {
    if (expected == Serving::Inherited || expected == Serving::Stopping) return false;
  } while (!g_serving.compare_exchange_weak(expected, Serving::Stopping));
  return true;
}

void awaitCallsUnderWay() {
  const int32_t own = t_depth > 0 ? 1 : 0;
  for (int32_t now = g_callsUnderWay.load(); now > own; now = g_callsUnderWay.load()) {
    g_callsUnderWay.wait(now);
  }
}

void stopped() {
  Serving expected = Serving::Stopping;
  g_serving.compare_exchange_strong(expected, Serving::Stopped);
}

}  // namespace PlatformServing

}  // namespace Zovoru
