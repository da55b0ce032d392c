// Holds the process-wide mutex of that name for its scope. A thread that holds it may take it
// again.
#pragma once

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>

#include <string>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CFMMutexGuard {
 public:
  explicit CFMMutexGuard(const std::string& name);

 private:
  ACE_Guard<ACE_Recursive_Thread_Mutex> m_guard;
};

}  // namespace Zovoru
