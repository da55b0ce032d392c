#include "platform/base/singleton.h"

namespace Zovoru {
namespace {

ACE_Thread_Mutex& listMutex() {
  static ACE_Thread_Mutex mutex;
  return mutex;
}

}  // namespace

SingletonBase*& SingletonBase::newest() {
  static SingletonBase* newest = nullptr;
  return newest;
}

void SingletonBase::unlink() {
  if (!m_enlisted) return;
  for (SingletonBase** link = &newest(); *link; link = &(*link)->m_older) {
    if (*link != this) continue;
    *link = m_older;
    break;
  }
  m_older = nullptr;
  m_enlisted = false;
}

void SingletonBase::enlist() noexcept {
  MutexGuard guard(listMutex());
  unlink();
  m_older = newest();
  m_enlisted = true;
  newest() = this;
}

void SingletonBase::destroyAll() {
  for (;;) {
    SingletonBase* taken = nullptr;
    {
      MutexGuard guard(listMutex());
      taken = newest();
      if (taken) taken->unlink();
    }
    if (!taken) return;
    taken->destroy();
  }
}

}  // namespace Zovoru
