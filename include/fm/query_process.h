// Through this object the host starts and stops the query service, and tells it of sessions that
// have ended. processMessage and finalize are safe from any thread. initialize and the destructor
// must not overlap any use of the query task.
#pragma once

#include <cstdint>

#include "fm/export.h"
#include "platform/base/singleton.h"
#include "platform/host/messages.h"

namespace Zovoru {

class ZOVORU_FM_API AlmQueryProcess {
 public:
  static AlmQueryProcess* instance();
  // Deletes the query task. The host may delete the instance, or leave that to stopPlatform().
  ~AlmQueryProcess();

  // Creates g_AlarmQueryTask, unless it exists.
  [[nodiscard]] int32_t initialize() const;
  // Closes every query, and returns 0. The task stays, and takes new ones.
  int32_t finalize() const;

  // Ignores every message but the session-clean message.
  void processMessage(const CountedRef<ZeltFWMsg::Message>& message) const;

 private:
  friend class Singleton<AlmQueryProcess>;
  AlmQueryProcess() = default;

  void onSessionClean(const SessionCleanMessage* message) const;

  static ACE_Thread_Mutex m_instMutex;
  static Singleton<AlmQueryProcess> m_pInstance;
};

}  // namespace Zovoru
