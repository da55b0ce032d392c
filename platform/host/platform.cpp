#include "platform/host/platform.h"

#include "platform/base/internal/serving.h"
#include "platform/base/platform_call.h"
#include "platform/base/singleton.h"
#include "platform/base/trace.h"
#include "platform/host/work_queue.h"
#include "platform/sql/pool.h"

namespace Zovoru {

int32_t startPlatform(Settings chosen, HostServices services) {
  if (PlatformServing::inherited()) {
    traceError("startPlatform, the platform was started by the parent of this process");
    return Result::OtherProcess;
  }
  stopPlatform();  // A platform that runs already stops first, so that these settings hold.
  // A call that began after the last stop had waited may still be in what it retired.
  PlatformServing::awaitCallsUnderWay("startPlatform");
  SingletonBase::destroyAll();
  applySettings(std::move(chosen));
  installHostServices(std::move(services));
  const int32_t result = CDBMaintain::instance()->Init(kPoolSize);
  if (result == Result::Ok) PlatformServing::begin();
  return result;
}

void stopPlatform() {
  if (!PlatformServing::refuseCalls()) return;
  PlatformServing::awaitCallsUnderWay("stopPlatform");
  CFMTaskMgr::Destroy();  // First, because the work that it is running uses the managers.
  SingletonBase::retireAll();
  CDBMaintain::instance()->Close();
  installHostServices({});
  PlatformServing::stopped();
}

}  // namespace Zovoru
