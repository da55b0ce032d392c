/*
 * Carries timer requests from the library to the host's TimerService through callHost. The
 * service's own versions only trace the request, so a host that overrides neither gets no timer
 * set or restarted.
 */
#include "platform/host/timers.h"

#include "platform/base/result.h"
#include "platform/base/trace.h"
#include "platform/host/services.h"

namespace Zovoru {

int32_t TimerService::setParameters(const std::string& taskName, const TimerParam& parameters) {
  traceInfo("TimerService, %s is to start %d seconds after midnight", taskName,
            parameters.StartTime);
  // Ok says here that the request was traced, not that a timer is running.
  return Result::Ok;
}

int32_t TimerService::restart(const std::string& taskName) {
  traceInfo("TimerService, %s is to restart", taskName);
  return Result::Ok;
}

const QzFMAutoTaskMgr* QzFMAutoTaskMgr::Instance() {
  static const QzFMAutoTaskMgr manager;
  return &manager;
}

int32_t QzFMAutoTaskMgr::setTaskLocalParam(const std::string& taskName,
                                           const TimerParam& parameters) const {
  // The host is given the taskName argument as the task's name. It is not compared with
  // parameters.TaskName.
  return callHost("QzFMAutoTaskMgr::setTaskLocalParam", Result::Fail,
                  [&](auto& host) { return host.timers->setParameters(taskName, parameters); });
}

int32_t QzFMAutoTaskMgr::restartTimer(const std::string& taskName) const {
  return callHost("QzFMAutoTaskMgr::restartTimer", Result::Fail,
                  [&](auto& host) { return host.timers->restart(taskName); });
}

}  // namespace Zovoru
