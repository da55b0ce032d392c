/*
 * Keeps an index of the CSNs that match a client's condition and serves it in pages. CreatIndex
 * chooses the store by log type and fills the index. QueryRecord reads the records behind a window
 * of it, removes CSNs whose records are gone or no longer to be shown, and reads on to fill the
 * page. The index, position, condition and sort keys live in m_impl; the query methods take its
 * lock, and the private helpers count on it being held.
 */
#include "fm/query_buffer.h"

#include <algorithm>

#include "platform/base/trace.h"
#include "platform/store/alarm_log.h"
#include "platform/store/current_alarms.h"
#include "platform/store/event_log.h"

namespace Zovoru {
namespace {

constexpr int32_t kMaxPasses = 3;

enum class Store : uint8_t { None, Current, Events, History, AlarmLog };

// Values from two sets of constants, LogCategory and QueryLogType, lead to the same stores. None
// stands for a type without a store, which callers must handle.
Store storeOf(int32_t logType) {
  switch (logType) {
    case LogCategory::CurrentAlarms:
    case QueryLogType::CurrentAlarmStore:
      return Store::Current;
    case LogCategory::Events:
    case QueryLogType::EventLog:
      return Store::Events;
    case LogCategory::HistoryAlarms:
      return Store::History;
    case QueryLogType::AlarmLogOnly:
      return Store::AlarmLog;
    default:
      return Store::None;
  }
}

// Needs a store.
int32_t readRecords(Store store, const CsnList& csns, AlmRecordList& records) {
  // Not passed on: readRange works out what to drop from the records that did come back.
  FailedIds gone;
  if (store == Store::Current) return CurAlmMgr::instance()->getAlarmByIndex(csns, records, gone);
  if (store == Store::Events) return CEventLogMgr::instance()->queryByIndex(csns, records, gone);
  const auto purpose = store == Store::History ? AlarmLogRead::History : AlarmLogRead::LogOnly;
  return CAlarmLogMgr::instance()->queryByIndex(purpose, csns, records, gone);
}

bool isShown(const AlmRecord_t& record, const TargetConditionCode& condition) {
  constexpr std::array kHiddenEventSubTypes{2, 9};
  // The listed event subtypes are hidden whatever the client's condition says.
  return condition.filterByStatus(record) &&
         std::ranges::count(kHiddenEventSubTypes, record.getEventSubType()) == 0;
}

}  // namespace

CAlmQueryBuff::CAlmQueryBuff(const TargetConditionCode& condition, uint32_t workstationId,
                             char windowId, const SortKeys& sortKeys)
    : m_impl(std::make_unique<AlarmQueryBufferImpl>(condition, workstationId, windowId, sortKeys)) {
  const FunctionTrace scope("CAlmQueryBuff::CAlmQueryBuff");
}

CAlmQueryBuff::~CAlmQueryBuff() { const FunctionTrace scope("CAlmQueryBuff::~CAlmQueryBuff"); }

// Only the two LogCategory values tested here are checked for a running deletion; all other types
// count as idle.
bool CAlmQueryBuff::IsDeleteStatusIdle(int32_t logType) {
  if (logType == LogCategory::Events) return CEventLogMgr::instance()->IsDeleteStatusIdle();
  if (logType == LogCategory::HistoryAlarms) return CAlarmLogMgr::instance()->IsDeleteStatusIdle();
  return true;
}

int32_t CAlmQueryBuff::CreatIndex(int32_t limit, int32_t& count) {
  const FunctionTrace scope("CAlmQueryBuff::CreatIndex");
  // Returns before count is set, so the caller's value stays as it was.
  if (!IsDeleteStatusIdle(GetCategory())) return Result::LogBeingDeleted;
  MutexGuard guard(m_impl->m_lock);
  count = 0;
  if (storeOf(GetCategory()) == Store::None) {
    traceError("CAlmQueryBuff::CreatIndex, logType:%d, error!", GetCategory());
    return Result::InvalidInput;
  }
  const int32_t result = queryStore(limit);
  // Done even if the store query failed; count then tells what the index holds at that point.
  m_impl->m_position = 0;
  count = bufferInfo().lMaxCount;
  traceInfo("CAlmQueryBuff::CreatIndex, query alarm number:%d, log type:%d", count, GetCategory());
  return result;
}

int32_t CAlmQueryBuff::queryStore(int32_t limit) {
  const TargetConditionCode& condition = m_impl->m_condition;
  const SortKeys& sortKeys = m_impl->m_sortKeys;
  Index& index = m_impl->m_index;
  const Store store = storeOf(GetCategory());
  if (store == Store::Current) {
    const int32_t result =
        CurAlmMgr::instance()->queryAlarmIndex(condition, sortKeys, limit, index);
    // The current alarm store is not given the counter, so the number is added here. The log
    // stores receive the counter as an argument.
    m_csnCounter.addCount(std::ssize(index));
    return result;
  }
  if (store == Store::Events) {
    return CEventLogMgr::instance()->queryIndex(sortKeys, condition, limit, index, m_csnCounter);
  }
  // The flag separates a query of the alarm log alone from one for history; both go to the same
  // manager.
  return CAlarmLogMgr::instance()->queryIndex(store == Store::AlarmLog, sortKeys, condition, limit,
                                              index, m_csnCounter);
}

int32_t CAlmQueryBuff::QueryRecord(int32_t start, int32_t count, AlmRecordList& records,
                                   BufferInfo_t& info, int32_t userType) {
  const FunctionTrace scope("CAlmQueryBuff::QueryRecord");
  if (!IsDeleteStatusIdle(GetCategory())) return Result::LogBeingDeleted;
  MutexGuard guard(m_impl->m_lock);
  records.clear();
  // With an empty index the call succeeds with no records, and info is not filled in.
  if (tracedEmpty()) return Result::Ok;

  bool done = false;
  int32_t offset = start;
  // Ordinary users get kMaxPasses passes, while kPatientUser goes on until the page is full or the
  // index ends. That loop comes to an end because a pass that falls short has removed at least one
  // CSN from the index.
  for (int32_t pass = 0; !done && (pass < kMaxPasses || userType == kPatientUser); ++pass) {
    // Asks only for what is lacking: if 10 are wanted and the first pass keeps 7, the second asks
    // for 3.
    const int32_t needed = count - static_cast<int32_t>(records.size());
    if (pass > 0) {
      traceInfo(
          "CAlmQueryBuff::QueryRecord,userType=%d, current iQueryTimes:%d, iNeedCount number:%d, "
          "offset:%d",
          userType, pass, needed, start);
    }
    Index::iterator first;
    Index::iterator last;
    m_impl->createQueryRange(offset, needed, first, last, true, /*absolute=*/pass == 0);
    // Must be worked out before readRange, which erases from the index and so makes these
    // iterators unusable.
    const bool endReached = last - first < needed;
    AlmRecordList kept;
    // Records kept by earlier passes stay in the list on this path, but info is not filled in.
    if (const int32_t result = readRange(first, last, kept); result != Result::Ok) return result;
    traceInfo("CAlmQueryBuff::QueryRecord,userType=%d iQueryTimes:%d, real query alarm size:%d",
              userType, pass, kept.size());
    // The first pass gives an absolute start; later ones give a step, which is what the last pass
    // kept and not the total so far.
    offset = static_cast<int32_t>(kept.size());
    records.splice(records.end(), kept);
    done = endReached || std::ssize(records) >= count;
  }

  info = bufferInfo();
  traceDebug(
      "CAlmQueryBuff::QueryRecord, userType=%d, need query alarm num:%d, query result num:%d",
      userType, count, records.size());
  traceInfo("CAlmQueryBuff::QueryRecord, BufferInfo.lMaxCount=%ld, BufferInfo.lStart=%ld",
            info.lMaxCount, info.lStart);
  // When the passes run out before the page is full, the caller still gets the records found and
  // the buffer info along with this code.
  return done ? Result::Ok : Result::BufferChangedTooMuch;
}

// Shrinks the index to the CSNs whose records are still shown, so first and last must not be used
// after the call.
int32_t CAlmQueryBuff::readRange(const Index::iterator& first, const Index::iterator& last,
                                 AlmRecordList& records) {
  const Store store = storeOf(GetCategory());
  if (store == Store::None) {
    traceError("CAlmQueryBuff::QueryRecord, log type[%d] error!", GetCategory());
    return Result::InvalidInput;
  }
  const int32_t result = readRecords(store, {first, last}, records);
  if (result != Result::Ok) {
    traceError("CAlmQueryBuff::QueryRecord query nothing, return value:%d", result);
    return result;
  }
  // Has to come before the write back below, or the CSNs of hidden records would stay in the
  // index.
  records.remove_if([&](const auto& record) { return !isShown(record, m_impl->m_condition); });
  // The records come in the order asked, so their CSNs are what is to stay of the range.
  const auto endOfKept = std::ranges::transform(records, first, &AlmRecord_t::getLogId).out;
  // If the range is 5, 6, 7, 8 and only 5 and 8 are left, these go into the first two places and
  // the other two are erased. This needs the store to return no more records than were asked for.
  m_impl->m_index.erase(endOfKept, last);
  return Result::Ok;
}

int32_t CAlmQueryBuff::QueryRecordCsns(int32_t start, int32_t count, CsnList& csns,
                                       BufferInfo_t& info) {
  const FunctionTrace scope("CAlmQueryBuff::QueryRecord");
  if (!IsDeleteStatusIdle(GetCategory())) return Result::LogBeingDeleted;
  MutexGuard guard(m_impl->m_lock);
  if (tracedEmpty()) return Result::Ok;
  Index::iterator first;
  Index::iterator last;
  // The records are not read here, so the page may include CSNs that QueryRecord would drop, and
  // the index is not cleaned up.
  m_impl->createQueryRange(start, count, first, last, true, true);
  csns.assign(first, last);
  info = bufferInfo();
  return Result::Ok;
}

int32_t CAlmQueryBuff::GetBufferInfo(BufferInfo_t& info) {
  const FunctionTrace scope("CAlmQueryBuff::GetBufferInfo");
  MutexGuard guard(m_impl->m_lock);
  info = bufferInfo();
  return Result::Ok;
}

int32_t CAlmQueryBuff::GetAll(CsnList& csns) {
  const FunctionTrace scope("CAlmQueryBuff::GetAll");
  MutexGuard guard(m_impl->m_lock);
  // Copies the whole index without moving the position.
  csns.assign(m_impl->m_index.begin(), m_impl->m_index.end());
  return Result::Ok;
}

int32_t CAlmQueryBuff::ClearAlm() {
  const FunctionTrace scope("CAlmQueryBuff::ClearAlm");
  MutexGuard guard(m_impl->m_lock);
  // The condition and sort keys stay, so CreatIndex can fill the index again.
  m_impl->m_index.clear();
  m_impl->m_position = 0;
  return Result::Ok;
}

BufferInfo_t CAlmQueryBuff::bufferInfo() const {
  // The maximum is the present size of the index, so it goes down as readRange drops CSNs.
  return {static_cast<int32_t>(m_impl->m_index.size()), m_impl->m_position};
}

bool CAlmQueryBuff::tracedEmpty() const {
  if (m_impl->m_index.empty()) traceDebug("CAlmQueryBuff::QueryRecord, Query buffer size:0");
  return m_impl->m_index.empty();
}

}  // namespace Zovoru
