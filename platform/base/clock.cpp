#include "platform/base/clock.h"

#include <ctime>
#include <thread>

#include "platform/base/replaceable.h"

namespace Zovoru {
namespace {

Replaceable<Clock>& installedClock() {
  static Replaceable<Clock> clock(std::make_shared<Clock>());
  return clock;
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
  installedClock().set(clock ? std::move(clock) : std::make_shared<Clock>());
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
