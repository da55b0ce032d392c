#include "platform/base/singleton.h"

#include <vector>

namespace Zovoru {
namespace {

struct Enlisted {
  ACE_Thread_Mutex mutex;
  std::vector<SingletonBase*> oldestFirst;  // Guarded by mutex.
};

Enlisted& enlisted() {
  static Enlisted all;
  return all;
}

SingletonBase* takeNewest() {
  Enlisted& all = enlisted();
  MutexGuard guard(all.mutex);
  if (all.oldestFirst.empty()) return nullptr;
  SingletonBase* newest = all.oldestFirst.back();
  all.oldestFirst.pop_back();
  return newest;
}

}  // namespace

void SingletonBase::enlist() {
  Enlisted& all = enlisted();
  MutexGuard guard(all.mutex);
  std::erase(all.oldestFirst, this);
  all.oldestFirst.push_back(this);
}

void SingletonBase::destroyAll() {
  while (SingletonBase* newest = takeNewest()) newest->destroy();
}

}  // namespace Zovoru
