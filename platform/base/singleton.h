// The process-wide instance of a class, created at first use. A class holds it as a static member
// beside its instance mutex, and befriends it when its constructor or destructor is private:
//
//   ACE_Thread_Mutex Manager::m_instMutex;
//   Singleton<Manager> Manager::m_instance{m_instMutex};
//
//   Manager* Manager::instance() { return m_instance.get([](Manager& made) { made.init(); }); }
//   void Manager::destroy() { m_instance.destroy(); }
//
// Any thread may call get(). Nobody may still use the instance when it is destroyed. stopPlatform
// retires the instances instead: each Singleton makes a new one at its next get(), while calls
// still under way in the old one finish there. startPlatform deletes those that were retired.
//
// The memory of the instance is set aside when the singleton is, and again after each destroy(), so
// that making an instance whose constructor allocates nothing cannot fail; neither can enlisting
// it, which needs no memory at all.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "platform/base/export.h"
#include "platform/base/locks.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API SingletonBase {
 public:
  virtual void destroy() = 0;
  virtual void retire() = 0;

  // Destroys every instance that is still alive or retired, newest first, and any that their
  // destructors make.
  static void destroyAll();
  // Retires every instance that is alive.
  static void retireAll();

 protected:
  using Dispose = void (*)(void* instance);

  ~SingletonBase() = default;
  void enlist() noexcept;
  static void keepRetired(void* instance, Dispose dispose);

 private:
  // Unlinks the newest of those enlisted. Takes the list's mutex.
  static SingletonBase* takeNewest();
  // These need the list's mutex.
  static SingletonBase*& newest();
  void unlink();

  // The list of those enlisted runs through them, newest first.
  SingletonBase* m_older = nullptr;  // Guarded by the list's mutex.
  bool m_enlisted = false;           // Guarded by the list's mutex.
};

template <class T>
class Singleton final : public SingletonBase {
 public:
  explicit Singleton(ACE_Thread_Mutex& mutex) noexcept : m_mutex(mutex), m_reserved(reserve()) {}
  ~Singleton() { ::operator delete(m_reserved); }
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // No other thread sees a new instance before `initialise` has run on it.
  template <class Initialise>
  T* get(Initialise initialise) {
    if (T* existing = m_instance.load()) return existing;
    MutexGuard guard(m_mutex);
    if (!m_instance.load()) {
      std::unique_ptr<T, void (*)(T*)> made(create(), dispose);
      initialise(*made);
      enlist();
      m_instance.store(made.release());
    }
    return m_instance.load();
  }

  T* get() {
    return get([](T&) {});
  }

  void destroy() override {
    MutexGuard guard(m_mutex);
    dispose(m_instance.exchange(nullptr));
    if (!m_reserved) m_reserved = reserve();
  }

  void retire() override {
    MutexGuard guard(m_mutex);
    if (T* retired = m_instance.exchange(nullptr)) keepRetired(retired, disposeErased);
    if (!m_reserved) m_reserved = reserve();
  }

  // For the destructor of a class whose instance the host deletes itself.
  void forget(T* deleted) { m_instance.compare_exchange_strong(deleted, nullptr); }

 private:
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  // Memory such as `new T` takes, so that `delete` gives it back.
  static void* reserve() noexcept { return ::operator new(sizeof(T), std::nothrow); }

  // Needs m_mutex.
  T* create() {
    void* memory = std::exchange(m_reserved, nullptr);
    if (!memory) return new T;
    try {
      return ::new (memory) T;
    } catch (...) {
      m_reserved = memory;
      throw;
    }
  }

  static void dispose(T* instance) { delete instance; }
  static void disposeErased(void* instance) { dispose(static_cast<T*>(instance)); }

  ACE_Thread_Mutex& m_mutex;  // Serialises creation and destruction.
  std::atomic<T*> m_instance = nullptr;
  void* m_reserved;  // Guarded by m_mutex.
};

}  // namespace Zovoru
