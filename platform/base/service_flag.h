// Tells long-running work that the service is stopping. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CFMServiceFlag {
 public:
  static constexpr int32_t kRunning = 0;
  static constexpr int32_t kStopping = 1;

  static CFMServiceFlag* instance();

  int32_t getServiceStatus() const { return m_status; }
  void setServiceStatus(int32_t status) { m_status = status; }

 private:
  std::atomic<int32_t> m_status = kRunning;
};

}  // namespace Zovoru
