#include "platform/base/singleton.h"

#include <memory>
#include <utility>
#include <vector>

namespace Zovoru {
namespace {

ACE_Thread_Mutex& listMutex() {
  static ACE_Thread_Mutex mutex;
  return mutex;
}

struct Retired {
  void* instance;
  void (*dispose)(void*);
};

// Oldest first. Guarded by the list's mutex. Never destroyed, so that the instances that it names
// stay reachable, and undeleted, at the exit.
std::vector<Retired>& retiredInstances() {
  static std::vector<Retired>* const retired = std::make_unique<std::vector<Retired>>().release();
  return *retired;
}

std::vector<Retired> takeRetired() {
  MutexGuard guard(listMutex());
  return std::exchange(retiredInstances(), {});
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

void SingletonBase::keepRetired(void* instance, Dispose dispose) {
  MutexGuard guard(listMutex());
  retiredInstances().push_back({instance, dispose});
}

SingletonBase* SingletonBase::takeNewest() {
  MutexGuard guard(listMutex());
  SingletonBase* taken = newest();
  if (taken) taken->unlink();
  return taken;
}

void SingletonBase::retireAll() {
  while (SingletonBase* taken = takeNewest()) taken->retire();
}

void SingletonBase::destroyAll() {
  for (;;) {
    retireAll();
    std::vector<Retired> retired = takeRetired();
    if (retired.empty()) return;
    for (auto it = retired.rbegin(); it != retired.rend(); ++it) it->dispose(it->instance);
  }
}

}  // namespace Zovoru
