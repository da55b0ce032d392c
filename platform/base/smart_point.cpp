#include "platform/base/smart_point.h"

namespace Zovoru {

template <int32_t Size>
FMSmartPointPoolLockStrategy<Size> FMSmartPointPoolLockStrategy<Size>::s_pool;

template <int32_t Size>
ACE_Thread_Mutex& FMSmartPointPoolLockStrategy<Size>::nextLock() {
  MutexGuard guard(s_pool.m_guard);
  if (s_pool.m_next == Size) s_pool.m_next = 0;
  return s_pool.m_mutexes[s_pool.m_next++];
}

template class FMSmartPointPoolLockStrategy<10>;

}  // namespace Zovoru
