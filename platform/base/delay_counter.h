// Holds a loop to a number of turns per second. One counter belongs to one thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CFMDelayCounter {
 public:
  // A rate of 0 or less never waits.
  explicit CFMDelayCounter(int32_t perSecond);

  // The turn that uses up a second's share waits for the rest of that second.
  void IncreaseCount();

 private:
  int32_t m_perSecond;
  int32_t m_count = 0;
  std::chrono::milliseconds m_secondBegan;
};

}  // namespace Zovoru
