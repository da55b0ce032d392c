#include "fm/query_process.h"

#include <cerrno>
#include <new>

#include "fm/batch_operation_buffers.h"
#include "fm/query_task.h"
#include "platform/base/trace.h"

namespace Zovoru {

ACE_Thread_Mutex AlmQueryProcess::m_instMutex;
Singleton<AlmQueryProcess> AlmQueryProcess::m_pInstance{m_instMutex};

AlmQueryProcess* AlmQueryProcess::instance() { return m_pInstance.get(); }

AlmQueryProcess::~AlmQueryProcess() {
  m_pInstance.forget(this);
  delete std::exchange(g_AlarmQueryTask, nullptr);
}

int32_t AlmQueryProcess::initialize() const {
  const FunctionTrace scope("AlmQueryPlugin::initialize");
  if (!g_AlarmQueryTask) g_AlarmQueryTask = new (std::nothrow) CAlmQueryTask;
  if (g_AlarmQueryTask) return Result::Ok;
  errno = ENOMEM;
  return Result::Fail;
}

int32_t AlmQueryProcess::finalize() const {
  const FunctionTrace scope("AlmQueryPlugin::finalize");
  if (g_AlarmQueryTask) g_AlarmQueryTask->CloseAllQueryTask();
  return 0;
}

void AlmQueryProcess::processMessage(const CountedRef<ZeltFWMsg::Message>& message) const {
  const auto* clean = dynamic_cast<const SessionCleanMessage*>(message.get());
  if (clean && clean->getType() == SessionCleanMessage::kType) onSessionClean(clean);
}

void AlmQueryProcess::onSessionClean(const SessionCleanMessage* message) const {
  if (g_AlarmQueryTask) g_AlarmQueryTask->CloseClientQuery(message->getSessionId());
  CTCBuffMgr::Instance()->SessionClean(message->getSessionId());
}

}  // namespace Zovoru
