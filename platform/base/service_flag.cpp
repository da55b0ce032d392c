#include "platform/base/service_flag.h"

#include "platform/base/platform_call.h"

namespace Zovoru {

CFMServiceFlag* CFMServiceFlag::instance() {
  static CFMServiceFlag flag;
  return &flag;
}

int32_t CFMServiceFlag::getServiceStatus() const {
  return PlatformServing::serving() ? kRunning : kStopping;
}

}  // namespace Zovoru
