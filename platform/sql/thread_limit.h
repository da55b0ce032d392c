// Limits how many threads do database work for one source file at a time, so that a burst of one
// kind of request leaves connections for the others. A thread that is inside may enter again.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CFMThreadLimitSingle {
 public:
  static constexpr size_t kThreadsPerSource = 3;

  // Waits for a place. The line only says in the trace who is waiting.
  CFMThreadLimitSingle(std::string_view sourceFile, uint32_t line);
  ~CFMThreadLimitSingle();
  CFMThreadLimitSingle(const CFMThreadLimitSingle&) = delete;
  CFMThreadLimitSingle& operator=(const CFMThreadLimitSingle&) = delete;

 private:
  struct Source;
  static Source& sourceNamed(std::string_view file);

  Source* m_entered = nullptr;  // Null when the thread was inside already.
};

}  // namespace Zovoru
