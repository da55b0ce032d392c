// Makes the work on one user's query conditions take turns. Users never wait for each other.
// A guard belongs to one thread, locks once, and releases at the end of its scope.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API QzFMConditionMutexGuard {
 public:
  QzFMConditionMutexGuard() = default;
  ~QzFMConditionMutexGuard();
  QzFMConditionMutexGuard(const QzFMConditionMutexGuard&) = delete;
  QzFMConditionMutexGuard& operator=(const QzFMConditionMutexGuard&) = delete;

  // Fail when the user's lock is still held after Settings::poolTimeOut.
  [[nodiscard]] int32_t Lock(int32_t userId);

 private:
  std::optional<int32_t> m_lockedUser;
};

}  // namespace Zovoru
