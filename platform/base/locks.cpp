#include "platform/base/locks.h"

#include <pthread.h>

namespace Zovoru {

RW_Lock::RW_Lock(const char* name) : m_name(name) {
  // The base class offers no way to choose the preference, so its lock is set up a second time.
  pthread_rwlockattr_t attributes;
  pthread_rwlockattr_init(&attributes);
  pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_destroy(&lock_);
  pthread_rwlock_init(&lock_, &attributes);
  pthread_rwlockattr_destroy(&attributes);
}

}  // namespace Zovoru
