// Runs work in the background, one pack after another. Its thread, the only one that the libraries
// have, starts at first use. Any thread may put a pack.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/export.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CFMMsgPack {
 public:
  enum class Type : uint8_t { Asynchronous = 2, Plain = 3 };

  explicit CFMMsgPack(Type type = Type::Plain) : m_type(type) {}
  virtual ~CFMMsgPack() = default;

  Type type() const { return m_type; }

 private:
  Type m_type;
};

// A call to be made on the queue's thread.
class ZOVORU_PLATFORM_API CFMAsynMsgPack : public CFMMsgPack {
 public:
  using Callback = int32_t (*)(void* parameter);

  CFMAsynMsgPack() : CFMMsgPack(Type::Asynchronous) {}

  // The callback frees the parameter. A pack that never runs frees it itself.
  template <class Parameter>
  void setCall(Callback callback, std::unique_ptr<Parameter> parameter) {
    m_callback = callback;
    m_parameter = {parameter.release(), [](void* unused) {
                     std::default_delete<Parameter>()(static_cast<Parameter*>(unused));
                   }};
  }

  // Once, after setCall.
  int32_t run() { return m_callback(m_parameter.release()); }

 private:
  Callback m_callback = nullptr;
  std::unique_ptr<void, void (*)(void*)> m_parameter{nullptr, nullptr};
};

class ZOVORU_PLATFORM_API CFMTaskMgr {
 public:
  static CFMTaskMgr* Instance();
  // Waits for the pack that is running, unless it is the caller, and drops the others.
  static void Destroy();

  void PutMsg(std::unique_ptr<CFMAsynMsgPack> pack);

 private:
  friend class Singleton<CFMTaskMgr>;
  CFMTaskMgr();

  void work(const std::stop_token& stop);
  // Waits for a pack. Null once the queue is to stop.
  std::unique_ptr<CFMAsynMsgPack> nextPack(const std::stop_token& stop);

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CFMTaskMgr> m_instance;

  std::mutex m_mutex;
  std::condition_variable_any m_packPut;
  std::deque<std::unique_ptr<CFMAsynMsgPack>> m_packs;  // Guarded by m_mutex.
  std::jthread m_worker;  // Last, so that it is joined before the rest goes.
};

}  // namespace Zovoru
