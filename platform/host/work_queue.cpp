/*
 * Runs packs one at a time, in the order in which they were put, on one worker thread. PutMsg
 * appends under the mutex and wakes the worker, which takes a pack in nextPack and runs it with
 * the mutex released, so a running pack may put another.
 */
#include "platform/host/work_queue.h"

#include "platform/base/platform_call.h"
#include "platform/base/trace.h"

namespace Zovoru {

ACE_Thread_Mutex CFMTaskMgr::m_instanceMutex;
Singleton<CFMTaskMgr> CFMTaskMgr::m_instance{m_instanceMutex};

namespace {

// Set by work on its own thread, so that Destroy can tell when a pack is calling it.
thread_local bool t_onQueue = false;

}  // namespace

CFMTaskMgr* CFMTaskMgr::Instance() { return m_instance.get(); }

void CFMTaskMgr::Destroy() {
  if (!t_onQueue) {
    m_instance.destroy();
    return;
  }
  // A pack cannot wait for itself. Its thread ends after it, and the next start deletes the queue.
  Instance()->m_worker.request_stop();
  m_instance.retire();
}

CFMTaskMgr::CFMTaskMgr() : m_worker([this](const std::stop_token& stop) { work(stop); }) {}

void CFMTaskMgr::PutMsg(std::unique_ptr<CFMAsynMsgPack> pack) {
  const std::lock_guard lock(m_mutex);
  m_packs.push_back(std::move(pack));
  m_packPut.notify_one();
}

void CFMTaskMgr::work(const std::stop_token& stop) {
  t_onQueue = true;
  while (const auto pack = nextPack(stop)) {
    // A call of its own, which a stop waits for.
    const PlatformCall call;
    if (!call) {
      traceWarning("CFMTaskMgr, a pack of type %d is dropped: %s", pack->type(), call.why());
      continue;
    }
    // An exception that left the thread's function would end the process. Caught here, it costs
    // only this pack.
    try {
      const int32_t result = pack->run();
      traceDebug("CFMTaskMgr, a pack of type %d gave %d", pack->type(), result);
    } catch (...) {
      traceError("CFMTaskMgr, a pack of type %d threw", pack->type());
    }
  }
}

std::unique_ptr<CFMAsynMsgPack> CFMTaskMgr::nextPack(const std::stop_token& stop) {
  std::unique_lock lock(m_mutex);
  m_packPut.wait(lock, stop, [&] { return !m_packs.empty(); });
  // The wait can end with packs still queued, so the stop is tested before one is taken.
  if (stop.stop_requested()) return nullptr;
  auto pack = std::move(m_packs.front());
  m_packs.pop_front();
  return pack;
}

}  // namespace Zovoru
