// The result of one query of one client window: the CSNs that matched when it was opened, in sort
// order. A page reads its records as they are now, and drops from the index those that have gone.
//
// Safe from any thread; the operations of one buffer run one at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>

#include "fm/export.h"
#include "platform/alarm/condition.h"
#include "platform/base/counter.h"
#include "platform/base/locks.h"

namespace Zovoru {

// The process-wide totals of open buffers, and of the CSNs in them.
inline constexpr const char* kQueryBufferCounter = "AlmQueryTaskNum";
inline constexpr const char* kQueryCsnCounter = "AlmOnQuery";

// Beside those of LogCategory, the log types that a query knows. They do not wait for a deletion.
namespace QueryLogType {
inline constexpr int8_t AlarmLogOnly = 6;
inline constexpr int8_t EventLog = 7;
inline constexpr int8_t CurrentAlarmStore = 9;
}  // namespace QueryLogType

// The user type whose pages are refilled for as long as it takes.
inline constexpr int32_t kPatientUser = 1;

struct BufferInfo_t {
  int32_t lMaxCount = 0;  // The CSNs now in the index.
  int32_t lStart = 0;     // The position.
};

// From one CSN of the index to another, both included, in either direction.
struct QueryRange_t {
  static constexpr int32_t kSelect = 0;
  static constexpr int32_t kExclude = 1;
  static constexpr int32_t kOpenEnd = -1;  // The first CSN, or the last.

  int32_t SelectType = kSelect;
  int32_t StartCsn = kOpenEnd;
  int32_t EndCsn = kOpenEnd;
};

// The data behind a buffer. The stores never deliver a CSN twice, so none is in the index twice.
class ZOVORU_FM_API AlarmQueryBufferImpl {
 public:
  using Index = std::deque<int32_t>;

  AlarmQueryBufferImpl();
  AlarmQueryBufferImpl(TargetConditionCode condition, uint32_t workstationId, char windowId,
                       SortKeys sortKeys);

  // Gives at most `count` CSNs from the position, which `setPosition` first moves to the offset or,
  // unless `absolute`, by it. Needs m_lock.
  void createQueryRange(int32_t offset, int32_t count, Index::iterator& first,
                        Index::iterator& last, bool setPosition, bool absolute);
  // Returns the place of the next CSN. Needs m_lock.
  Index::iterator delRecord(const Index::iterator& place) { return m_index.erase(place); }

  void delRecords(const AlmRecordList& records);
  void delRecords(const AlmRecordPtrList& records);

  const TargetConditionCode m_condition;
  const uint32_t m_workstationId;
  const char m_windowId;
  const SortKeys m_sortKeys;

  ACE_Thread_Mutex m_lock;
  Index m_index;           // Guarded by m_lock.
  int32_t m_position = 0;  // Guarded by m_lock.
};

class ZOVORU_FM_API CAlmQueryBuff {
 public:
  CAlmQueryBuff(const TargetConditionCode& condition, uint32_t workstationId, char windowId,
                const SortKeys& sortKeys);
  ~CAlmQueryBuff();

  // Takes at most `limit` CSNs when that is above 0.
  [[nodiscard]] int32_t CreatIndex(int32_t limit, int32_t& count);

  // Refills the page from the CSNs behind those that have gone. When it is still short after three
  // passes, any user but kPatientUser gets what there is with BufferChangedTooMuch. An empty index
  // leaves `info` alone.
  [[nodiscard]] int32_t QueryRecord(int32_t start, int32_t count, AlmRecordList& records,
                                    BufferInfo_t& info, int32_t userType);
  // Asks no store. An empty index leaves both outputs alone.
  [[nodiscard]] int32_t QueryRecordCsns(int32_t start, int32_t count, CsnList& csns,
                                        BufferInfo_t& info);

  // Also moves the position there.
  [[nodiscard]] int32_t GetLocationByCsn(int32_t csn, int32_t& location);

  // The selected ranges in their order. Each exclusion of a CSN takes it out once.
  [[nodiscard]] int32_t GetCsnsByRange(const std::list<QueryRange_t>& ranges, CsnList& csns);

  // These are always Ok.
  int32_t GetBufferInfo(BufferInfo_t& info);
  int32_t GetAll(CsnList& csns);
  int32_t ClearAlm();

  int32_t GetCategory() const { return m_impl->m_condition.getLogType(); }
  uint32_t getWorkStationID() const { return m_impl->m_workstationId; }
  char getWindowID() const { return m_impl->m_windowId; }

  static bool IsDeleteStatusIdle(int32_t logType);

 private:
  using Index = AlarmQueryBufferImpl::Index;

  // These need the impl's lock.
  [[nodiscard]] int32_t queryStore(int32_t limit);
  [[nodiscard]] int32_t readRange(const Index::iterator& first, const Index::iterator& last,
                                  AlmRecordList& records);
  BufferInfo_t bufferInfo() const;
  bool tracedEmpty() const;

  CFMCounter m_taskCounter{kQueryBufferCounter, 1};
  CFMCounter m_csnCounter{kQueryCsnCounter, 0};
  std::unique_ptr<AlarmQueryBufferImpl> m_impl;
};

}  // namespace Zovoru
