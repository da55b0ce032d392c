#include "platform/host/timers.h"

#include "platform/base/result.h"
#include "platform/base/trace.h"

namespace Zovoru {

int32_t TimerService::setParameters(const std::string& taskName, const TimerParam& parameters) {
  traceInfo("TimerService, %s is to start %d seconds after midnight", taskName,
            parameters.StartTime);
  return Result::Ok;
}

int32_t TimerService::restart(const std::string& taskName) {
  traceInfo("TimerService, %s is to restart", taskName);
  return Result::Ok;
}

}  // namespace Zovoru
