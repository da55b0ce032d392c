// The host's timers. The library runs none itself: it says when the daily tasks should start.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/base/export.h"
#include "platform/base/text.h"

namespace Zovoru {

struct TimerParam {
  std::string TaskName{};
  int32_t StartTime = 0;  // Seconds after midnight, server time.
  int32_t Enabled = 0;
  int32_t Repeating = 0;

  bool operator==(const TimerParam&) const = default;
};

// Each function returns Result::Ok when it is done. The defaults trace the request.
class ZOVORU_PLATFORM_API TimerService {
 public:
  virtual ~TimerService() = default;

  virtual int32_t setParameters(const std::string& taskName, const TimerParam& parameters);
  virtual int32_t restart(const std::string& taskName);
};

// A time of day is hours and minutes separated by a colon, from "0:00" to "23:59".
ZOVORU_PLATFORM_API bool checkAutoTaskTimeValid(std::string_view timeOfDay);

// The seconds after midnight, or 0 for a text that is no time of day.
ZOVORU_PLATFORM_API int32_t TimeFormatStringToLong(std::string_view timeOfDay);

// The values of a task's conditions, by the condition's name.
using TaskParameters = std::map<std::string, StringList>;

// The library's way to the host's timers. It holds no state and is safe from any thread.
class ZOVORU_PLATFORM_API QzFMAutoTaskMgr {
 public:
  static const QzFMAutoTaskMgr* Instance();

  // Sets the start time and leaves the other parameters alone.
  [[nodiscard]] int32_t GetTimeParam(std::string_view timeOfDay, TimerParam& parameters) const;

  // Reads a text such as "NEFDN=.1,.2|Other=x|", whose values are escaped by EncodeString. Fail,
  // with the parameters left alone, when a condition has no name.
  [[nodiscard]] int32_t parseTaskParam(std::string_view text, TaskParameters& parameters) const;

  // These return the host's answer.
  [[nodiscard]] int32_t setTaskLocalParam(const std::string& taskName,
                                          const TimerParam& parameters) const;
  [[nodiscard]] int32_t restartTimer(const std::string& taskName) const;
};

}  // namespace Zovoru
