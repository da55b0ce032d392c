#include "platform/base/singleton.h"

#include <memory>
#include <utility>
#include <vector>

namespace Zovoru {
namespace {

struct Retired {
  void* instance;
  void (*dispose)(void*);
};

// Neither list owns what it names, so the end of the process deletes no instance.
struct Enlisted {
  ACE_Thread_Mutex mutex;
  std::vector<SingletonBase*> oldestFirst;  // Guarded by mutex.
  std::vector<Retired> retired;             // Oldest first. Guarded by mutex.
};

// Never destroyed, so that the instances that it names stay reachable, and undeleted, at the exit.
Enlisted& enlisted() {
  static Enlisted* const all = std::make_unique<Enlisted>().release();
  return *all;
}

SingletonBase* takeNewest() {
  Enlisted& all = enlisted();
  MutexGuard guard(all.mutex);
  if (all.oldestFirst.empty()) return nullptr;
  SingletonBase* newest = all.oldestFirst.back();
  all.oldestFirst.pop_back();
  return newest;
}

std::vector<Retired> takeRetired() {
  Enlisted& all = enlisted();
  MutexGuard guard(all.mutex);
  return std::exchange(all.retired, {});
}

}  // namespace

void SingletonBase::enlist() {
  Enlisted& all = enlisted();
  MutexGuard guard(all.mutex);
  std::erase(all.oldestFirst, this);
  all.oldestFirst.push_back(this);
}

void SingletonBase::keepRetired(void* instance, Dispose dispose) {
  Enlisted& all = enlisted();
  MutexGuard guard(all.mutex);
  all.retired.push_back({instance, dispose});
}

void SingletonBase::retireAll() {
  while (SingletonBase* newest = takeNewest()) newest->retire();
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
