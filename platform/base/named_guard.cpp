#include "platform/base/named_guard.h"

#include <map>

#include "platform/base/locks.h"

namespace Zovoru {
namespace {

ACE_Recursive_Thread_Mutex& mutexNamed(const std::string& name) {
  static ACE_Thread_Mutex registryMutex;
  static std::map<std::string, ACE_Recursive_Thread_Mutex> mutexes;
  MutexGuard guard(registryMutex);
  return mutexes[name];
}

}  // namespace

CFMMutexGuard::CFMMutexGuard(const std::string& name) : m_guard(mutexNamed(name)) {}

}  // namespace Zovoru
