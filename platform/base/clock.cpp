#include "platform/base/clock.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/base/platform_call.h"
#include "platform/base/replaceable.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

// Calls the host's clock as every other service of the host is called: what it throws counts as its
// failure, which is traced, and the system's clock answers instead.
template <class Call, class Fallback>
auto guarded(const char* operation, Call call, Fallback fallback) -> decltype(fallback()) {
  try {
    return call();
  } catch (const std::exception& error) {
    traceError("The host's clock threw in %s, the system's clock answers instead: %s", operation,
               error.what());
  } catch (...) {
    traceError("The host's clock threw in %s, the system's clock answers instead", operation);
  }
  return fallback();
}

class GuardedClock final : public Clock {
 public:
  explicit GuardedClock(std::shared_ptr<Clock> host) : m_host(std::move(host)) {}

  std::chrono::milliseconds now() const override {
    return guarded(
        "now", [&] { return m_host->now(); }, [&] { return Clock::now(); });
  }

  ZoneOffset zoneAt(int32_t utcSeconds) const override {
    return guarded(
        "zoneAt", [&] { return m_host->zoneAt(utcSeconds); },
        [&] { return Clock::zoneAt(utcSeconds); });
  }

  void sleep(std::chrono::milliseconds duration) override {
    const CallUnderWay waiting;
    guarded(
        "sleep", [&] { m_host->sleep(duration); }, [&] { Clock::sleep(duration); });
  }

 private:
  std::shared_ptr<Clock> m_host;
};

Replaceable<Clock>& installedClock() {
  static Replaceable<Clock> clock(std::make_shared<Clock>());
  return clock;
}

// The C library reads the time zone once, and again only when asked to. Asking costs little while
// TZ is set, but a look at /etc/localtime, some microseconds, while it is not; a batch of alarms
// must not pay that for each alarm. So the zone is read again as soon as this thread sees TZ
// changed, and otherwise at most once a second.
void followTimeZone() {
  using Steady = std::chrono::steady_clock;
  constexpr Steady::duration kLookEvery = std::chrono::seconds(1);
  static std::atomic<Steady::rep> nextLook{0};
  thread_local bool seen = false;
  thread_local std::optional<std::string> seenTz;  // Empty while TZ is not set.

  const char* tz = std::getenv("TZ");  // NOLINT(concurrency-mt-unsafe): the library never sets it.
  const bool tzChanged = !seen || (tz ? seenTz != tz : seenTz.has_value());
  const Steady::rep now = Steady::now().time_since_epoch().count();
  Steady::rep due = nextLook.load(std::memory_order_relaxed);
  const bool lookDue =
      now >= due && nextLook.compare_exchange_strong(due, now + kLookEvery.count());
  if (!tzChanged && !lookDue) return;
  if (tzChanged) {
    seen = true;
    seenTz = tz ? std::optional<std::string>(tz) : std::nullopt;
  }
  tzset();
}

std::tm localTime(std::time_t utc) {
  std::tm local{};
  localtime_r(&utc, &local);
  return local;
}

}  // namespace

std::chrono::milliseconds Clock::now() const {
  return std::chrono::floor<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
}

ZoneOffset Clock::zoneAt(int32_t utcSeconds) const {
  // The C library gives only the sum of both offsets. The last season without daylight saving shows
  // the standard one.
  constexpr std::time_t kSeason = std::time_t{90} * kSecondsPerDay;
  followTimeZone();
  const std::tm local = localTime(utcSeconds);
  std::tm standard = local;
  for (int seasons = 1; standard.tm_isdst > 0 && seasons <= 4; ++seasons) {
    standard = localTime(utcSeconds - seasons * kSeason);
  }
  return {static_cast<int32_t>(standard.tm_gmtoff),
          static_cast<int32_t>(local.tm_gmtoff - standard.tm_gmtoff)};
}

void Clock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::shared_ptr<Clock> serverClock() { return installedClock().get(); }

void setServerClock(std::shared_ptr<Clock> clock) {
  installedClock().set(clock ? std::make_shared<GuardedClock>(std::move(clock))
                             : std::make_shared<Clock>());
}

int32_t currentTime() {
  return static_cast<int32_t>(
      std::chrono::floor<std::chrono::seconds>(serverClock()->now()).count());
}

int64_t currentLocalTime() {
  const int32_t now = currentTime();
  return serverClock()->zoneAt(now).toLocal(now);
}

void Sleep(int32_t milliseconds) { serverClock()->sleep(std::chrono::milliseconds(milliseconds)); }

int32_t QzFMTimeUtil::GetSvrCurrentDstOffset(int32_t utcSeconds) {
  return serverClock()->zoneAt(utcSeconds).daylightSaving;
}

}  // namespace Zovoru
