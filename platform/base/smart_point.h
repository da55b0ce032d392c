// The counted pointer in which records travel between the library, the stores and the host.
// Pointers to one record may be copied and dropped on different threads. Neither a single pointer
// object nor the record behind it is guarded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/base/export.h"
#include "platform/base/locks.h"

namespace Zovoru {

// Hands out the mutexes of one small pool in turn, so that no record needs a mutex of its own.
template <int32_t Size>
class ZOVORU_PLATFORM_API FMSmartPointPoolLockStrategy {
 public:
  // Compiled into the platform library alone, which makes the pool one per process.
  static ACE_Thread_Mutex& nextLock();

 private:
  static FMSmartPointPoolLockStrategy s_pool;

  std::array<ACE_Thread_Mutex, Size> m_mutexes;
  int32_t m_next = 0;  // Guarded by m_guard.
  ACE_Thread_Mutex m_guard;
};

// Holds a record and the number of pointers to it.
template <class Record, class LockStrategy>
class FMCountable {
 public:
  explicit FMCountable(Record* record) : m_record(record), m_lock(LockStrategy::nextLock()) {}
  FMCountable(const FMCountable&) = delete;
  FMCountable& operator=(const FMCountable&) = delete;

  virtual ~FMCountable() {
    if (m_count == 0) delete m_record;
  }

  Record* record() const { return m_record; }

  void addReference() {
    MutexGuard guard(m_lock);
    if (m_count >= 0) ++m_count;
  }

  // Returns the references that are left.
  int32_t releaseReference() {
    MutexGuard guard(m_lock);
    return m_count < 1 ? 0 : --m_count;
  }

 private:
  int32_t m_count = 0;  // Guarded by m_lock.
  Record* m_record;
  ACE_Thread_Mutex& m_lock;
};

template <class Record, class LockStrategy>
class FMSmartPoint {
 public:
  FMSmartPoint() = default;

  // Takes over a record that was allocated with `new`.
  explicit FMSmartPoint(Record* record) {
    std::unique_ptr<Record> untilHeld(record);
    m_holder = new Holder(untilHeld.release());  // The allocation comes before the release.
    m_holder->addReference();
  }

  FMSmartPoint(const FMSmartPoint& other) : m_holder(other.m_holder) {
    if (m_holder) m_holder->addReference();
  }

  FMSmartPoint(FMSmartPoint&& other) noexcept : m_holder(std::exchange(other.m_holder, nullptr)) {}

  FMSmartPoint& operator=(FMSmartPoint other) noexcept {
    std::swap(m_holder, other.m_holder);
    return *this;
  }

  ~FMSmartPoint() {
    if (m_holder && m_holder->releaseReference() < 1) delete m_holder;
  }

  Record* get() const { return m_holder ? m_holder->record() : nullptr; }
  Record& operator*() const { return *m_holder->record(); }
  Record* operator->() const { return m_holder->record(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  using Holder = FMCountable<Record, LockStrategy>;

  Holder* m_holder = nullptr;
};

}  // namespace Zovoru
