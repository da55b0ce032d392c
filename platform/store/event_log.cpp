/*
 * Writes events to the event log table and reads an index back from it. Raising works on a copy of
 * the caller's records, inserted in one transaction; querying goes through readIndex and adds to
 * the caller's counter.
 */
#include "platform/store/event_log.h"

#include "platform/base/memory.h"
#include "platform/sql/guard.h"
#include "platform/sql/table_names.h"
#include "platform/store/internal/record_table.h"

namespace Zovoru {

ACE_Thread_Mutex CEventLogMgr::m_instanceMutex;
Singleton<CEventLogMgr> CEventLogMgr::m_instance{m_instanceMutex};

CEventLogMgr* CEventLogMgr::instance() { return m_instance.get(); }

CEventLogMgr::CEventLogMgr() : CAlarmOperatorBase(kEventLogTable, LogCategory::Events) {}

int32_t CEventLogMgr::raiseEvents(std::vector<AlmRecord_t>& events) const {
  return answeringOutOfMemory("CEventLogMgr::raiseEvents", [&] {
    // The caller's records stay as they were if any step fails; they are replaced only after the
    // transaction has succeeded.
    std::vector<AlmRecord_t> stored = events;
    for (AlmRecord_t& event : stored) {
      event.LogType = RecordType::Event;
      event.IsCleared = kNotClearable;
    }
    RecordTable::makeTextStorable("CEventLogMgr::raiseEvents", stored);
    const int32_t result =
        withTransaction("CEventLogMgr::raiseEvents", Result::WriteFailed, [&](SAConnection& db) {
          // Completing comes before the insert, so that the rows are written from the completed
          // records.
          RecordTable::completeNewRecords(db, stored);
          RecordTable::insert(db, kEventLogTable, stored);
          return Result::Ok;
        });
    if (result != Result::Ok) return result;
    RecordTable::noteCsnsInUse(stored);
    events = std::move(stored);
    return result;
  });
}

int32_t CEventLogMgr::queryIndex(const SortKeys& sortKeys, const TargetConditionCode& condition,
                                 int32_t limit, std::deque<int32_t>& index,
                                 CFMCounter& counter) const {
  const int32_t result = readIndex(Reach::OwnTables, sortKeys, condition, limit, index);
  // Counts what readIndex leaves in the index, even when its result is an error.
  counter.addCount(std::ssize(index));
  return result;
}

}  // namespace Zovoru
