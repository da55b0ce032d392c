#include "platform/host/platform.h"

#include "platform/base/service_flag.h"
#include "platform/base/singleton.h"
#include "platform/host/work_queue.h"
#include "platform/sql/pool.h"

namespace Zovoru {

int32_t startPlatform(Settings chosen, HostServices services) {
  applySettings(std::move(chosen));
  installHostServices(std::move(services));
  CFMServiceFlag::instance()->setServiceStatus(CFMServiceFlag::kRunning);
  return CDBMaintain::instance()->Init(kPoolSize);
}

void stopPlatform() {
  CFMServiceFlag::instance()->setServiceStatus(CFMServiceFlag::kStopping);
  CFMTaskMgr::Destroy();  // First, because the work that it is running uses the managers.
  SingletonBase::destroyAll();
  CDBMaintain::instance()->Close();
  installHostServices({});
}

}  // namespace Zovoru
