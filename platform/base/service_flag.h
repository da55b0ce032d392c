// Tells long-running work that the service is stopping. It asks the platform's own state: kRunning
// while the platform serves calls in this process, kStopping from the start of stopPlatform on, and
// in a process where it does not serve. Safe from any thread.
#pragma once

#include <cstdint>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CFMServiceFlag {
 public:
  static constexpr int32_t kRunning = 0;
  static constexpr int32_t kStopping = 1;

  static CFMServiceFlag* instance();

  int32_t getServiceStatus() const;
};

}  // namespace Zovoru
