// Walks through CSNs that a client already has, and gives their records in pages, as they are when
// each page is read. The query service must be running.
//
// Safe from any thread. Different iterators are read side by side.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "fm/export.h"
#include "platform/alarm/record.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class ZOVORU_FM_API CQueryCsnBuffer {
 public:
  // The category is one of LogCategory.
  CQueryCsnBuffer(int32_t category, const std::deque<int32_t>& csns);

  // Skips records that have gone. AllDataDone when none is left, and BufferChangedTooMuch, with the
  // records found, when the page is still short after three refills. After any other failure the
  // same page can be asked for again.
  [[nodiscard]] int32_t getAlarmData(int32_t count, AlmRecordList& records);

  // Not read for more than an hour.
  bool isOverTime() const;
  uint32_t getStartTimeStamp() const { return m_startTimeStamp; }

 private:
  // These need m_lock.
  bool atEnd() const { return m_position == m_csns.size(); }
  [[nodiscard]] int32_t fillPage(size_t count, AlmRecordList& records);
  [[nodiscard]] int32_t resultOfPage(size_t count, size_t found) const;

  const uint32_t m_startTimeStamp;
  std::atomic<uint32_t> m_lastAccess;
  const std::deque<int32_t> m_csns;
  const int32_t m_category;

  RW_Lock m_lock;
  size_t m_position = 0;  // Guarded by m_lock.
};

// A buffer is known by its number and its start time stamp together.
class ZOVORU_FM_API CQueryCsnBufferMgr {
 public:
  static constexpr int32_t kSlots = 15;

  static CQueryCsnBufferMgr* Instance();
  static void Destroy();

  // Takes the first slot that is free or over time. Fail when there is none.
  [[nodiscard]] int32_t createCsnBuff(int32_t category, const std::deque<int32_t>& csns,
                                      int32_t& bufferNumber, uint32_t& startTimeStamp);
  [[nodiscard]] int32_t getAlarmData(int32_t bufferNumber, uint32_t startTimeStamp, int32_t count,
                                     AlmRecordList& records);
  // Ok also when that buffer has gone already.
  [[nodiscard]] int32_t destroyCsnBuff(int32_t bufferNumber, uint32_t startTimeStamp);

 private:
  friend class Singleton<CQueryCsnBufferMgr>;
  CQueryCsnBufferMgr() = default;

  // Needs m_lock.
  bool holds(int32_t bufferNumber, uint32_t startTimeStamp) const;

  static ACE_Thread_Mutex m_Mutex;
  static Singleton<CQueryCsnBufferMgr> m_Instance;

  RW_Lock m_lock;                                                // Taken before a buffer's own.
  std::array<std::unique_ptr<CQueryCsnBuffer>, kSlots> m_slots;  // Guarded by m_lock.
};

}  // namespace Zovoru
