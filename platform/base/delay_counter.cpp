#include "platform/base/delay_counter.h"

#include <algorithm>

#include "platform/base/clock.h"

namespace Zovoru {

using namespace std::chrono_literals;

CFMDelayCounter::CFMDelayCounter(int32_t perSecond)
    : m_perSecond(perSecond), m_secondBegan(serverClock()->now()) {}

void CFMDelayCounter::IncreaseCount() {
  if (m_perSecond < 1 || ++m_count < m_perSecond) return;
  const auto clock = serverClock();
  // A clock that has been set back must not make the wait any longer.
  const auto used = std::max(clock->now() - m_secondBegan, 0ms);
  if (used < 1s) clock->sleep(1s - used);
  m_count = 0;
  m_secondBegan = clock->now();
}

}  // namespace Zovoru
