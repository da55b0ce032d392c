#include "platform/base/service_flag.h"

namespace Zovoru {

CFMServiceFlag* CFMServiceFlag::instance() {
  static CFMServiceFlag flag;
  return &flag;
}

}  // namespace Zovoru
