// The mutex guard and the one reader/writer lock that both libraries use.
#pragma once

#include <ace/Guard_T.h>
#include <ace/RW_Thread_Mutex.h>
#include <ace/Thread_Mutex.h>

#include "platform/base/export.h"

namespace Zovoru {

using MutexGuard = ACE_Guard<ACE_Thread_Mutex>;

// A reader/writer lock in which a waiting writer goes before new readers, so that readers who keep
// overlapping cannot starve it. In return, a thread must never take the read side twice.
class ZOVORU_PLATFORM_API RW_Lock : public ACE_RW_Thread_Mutex {
 public:
  explicit RW_Lock(const char* name = "");

  // Tells locks apart in a debugger.
  const char* name() const { return m_name; }

 private:
  const char* m_name;
};

using Read_Lock_Guard = ACE_Read_Guard<RW_Lock>;
using Write_Lock_Guard = ACE_Write_Guard<RW_Lock>;

}  // namespace Zovoru
