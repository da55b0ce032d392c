// The host's timers. The library runs none itself: it says when the daily tasks should start.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/export.h"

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

}  // namespace Zovoru
