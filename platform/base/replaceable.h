// A shared object that one thread may replace while others use it. Each user keeps the object that
// it got alive for as long as it needs it.
#pragma once

#include <memory>
#include <utility>

#include "platform/base/locks.h"

namespace Zovoru {

template <class T>
class Replaceable {
 public:
  explicit Replaceable(std::shared_ptr<T> object = nullptr) : m_object(std::move(object)) {}

  std::shared_ptr<T> get() const {
    MutexGuard guard(m_mutex);
    return m_object;
  }

  void set(std::shared_ptr<T> object) {
    MutexGuard guard(m_mutex);
    m_object.swap(object);  // The old object goes with the argument, outside the lock.
  }

 private:
  mutable ACE_Thread_Mutex m_mutex;
  std::shared_ptr<T> m_object;  // Guarded by m_mutex.
};

}  // namespace Zovoru
