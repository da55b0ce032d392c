/*
 * Keeps the log ids matched by an alarm list query under an integer handle, so that a client can
 * fetch the records page by page. A query reserves a handle, collects ids from the current alarm
 * store and then fills the buffer; each page is cut from those ids and resolved to records at that
 * moment. Buffers idle beyond the timeout are dropped whenever a handle is made, a page is taken
 * or a query is ended. m_lock guards the buffers and m_mutex the two settings; m_mutex is taken
 * while m_lock is held, so the reverse order could deadlock.
 */
#include "fm/alarm_list_buffers.h"

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/trace.h"
#include "platform/store/current_alarms.h"

namespace Zovoru {
namespace {

class MinLogIdFilter : public AlarmFilter {
 public:
  explicit MinLogIdFilter(int32_t minLogId) : m_minLogId(minLogId) {}

  bool isMatch(const AlmRecord_t& record) const override {
    // A minimum of 0 switches the filter off. Otherwise the bound is exclusive: with 100, id 100
    // is left out and 101 is kept.
    return m_minLogId == 0 || record.getLogId() > m_minLogId;
  }

 private:
  int32_t m_minLogId;
};

}  // namespace

ACE_Thread_Mutex AlarmListBufferMgr::m_mutex;
Singleton<AlarmListBufferMgr> AlarmListBufferMgr::m_instance{m_mutex};

AlarmListBufferMgr* AlarmListBufferMgr::instance() { return m_instance.get(); }

void AlarmListBufferMgr::destroy() { m_instance.destroy(); }

int32_t AlarmListBufferMgr::queryAlarmList(int32_t minLogId, int32_t& handle, int32_t& count) {
  // The handle is reserved before the store is read, so a full table is refused without that work.
  if (!genHandle(handle)) {
    traceError("AlarmListBufferMgr::genHandle, Buffer is Full ");
    return Result::Fail;
  }
  std::deque<int32_t> ids;
  const int32_t result = CurAlmMgr::instance()->getListId(MinLogIdFilter(minLogId), ids);

  Write_Lock_Guard guard(m_lock);
  if (result != Result::Ok) {
    // Without this the reserved entry would take up room until it timed out. The exchange also
    // hands the caller kNoHandle.
    deleteBuffer(std::exchange(handle, kNoHandle));
    return result;
  }
  // m_lock was free during the store read, so another call may have removed the entry meanwhile;
  // it has to be looked up again.
  AlarmListQueryBuffer* buffer = getQueryBuffer(handle);
  if (!buffer) {
    traceInfo("AlarmListBufferMgr::queryAlarmList, handle is not valid:%ld", handle);
    return Result::Fail;
  }
  buffer->logIds.assign(ids.begin(), ids.end());
  // Restarts the idle time, so that the store read does not count against the client.
  buffer->activeTime = currentTime();
  count = static_cast<int32_t>(ids.size());
  traceInfo("AlarmListBufferMgr::queryAlarmList, return %d, queryHandle %d, count %d", result,
            handle, count);
  return result;
}

bool AlarmListBufferMgr::genHandle(int32_t& handle) {
  Write_Lock_Guard guard(m_lock);
  // Drops idle buffers first, so that they do not count towards the maximum.
  refreshAlarmListBuffer();
  handle = kNoHandle;
  const bool hasRoom = m_buffers.size() < getMaxBufferSize();
  if (hasRoom) {
    const int32_t now = currentTime();
    // The clock value serves as handle. If it is taken, the highest handle plus one is used: with
    // 1000 and 1001 open at time 1000, the new handle is 1002.
    handle = isValidHandle(now) ? m_buffers.rbegin()->first + 1 : now;
    m_buffers[handle].activeTime = now;
  }
  traceInfo("AlarmListBufferMgr::genHandle, return new Handle: %ld", handle);
  return hasRoom;
}

int32_t AlarmListBufferMgr::getAlarmListData(int32_t handle, int32_t startIndex, int32_t count,
                                             AlmRecordList& records) {
  if (count < 1 || count > kMaxPageSize) {
    traceError("AlarmListBufferMgr::getAlarmListData : parameter error, count =%d", count);
    return Result::InvalidInput;
  }
  traceInfo("AlarmListBufferMgr::getAlarmListData, queryHandle %d, startIndex %d", handle,
            startIndex);
  CsnList ids;
  // Only the ids are copied under m_lock; the store is read after takePage has released it.
  int32_t result = takePage(handle, startIndex, count, ids);
  if (result != Result::Ok) return result;
  FailedIds noLongerCurrent;
  result = CurAlmMgr::instance()->getAlarmListByIndex(ids, records, noLongerCurrent);
  traceInfo("AlarmListBufferMgr::getAlarmListData, listId %d, AlmList %d", ids.size(),
            records.size());
  return result;
}

int32_t AlarmListBufferMgr::takePage(int32_t handle, int32_t startIndex, int32_t count,
                                     CsnList& ids) {
  Write_Lock_Guard guard(m_lock);
  refreshAlarmListBuffer();
  AlarmListQueryBuffer* buffer = getQueryBuffer(handle);
  if (!buffer) {
    traceError("AlarmListBufferMgr::getAlarmListData : handle is not exist,queryHandle=%d", handle);
    return Result::InvalidInput;
  }
  // Asking for a page restarts the idle time, even if the start index is then refused.
  buffer->activeTime = currentTime();
  const std::vector<int32_t>& all = buffer->logIds;
  // A start index equal to the number of ids is accepted and gives an empty page: with 25 ids, 25
  // passes and 26 is refused.
  if (startIndex < 0 || startIndex > std::ssize(all)) {
    traceError(
        "AlarmListBufferMgr::getAlarmListData : parameter error,                      "
        "startindex(%d) > AlarmTotalCount(%d)",
        startIndex, all.size());
    return Result::InvalidInput;
  }
  const auto first = all.begin() + startIndex;
  // The end is capped at the last id: with 25 ids, start 20 and count 10 give 5 ids.
  ids.assign(first, std::ranges::next(first, count, all.end()));
  return Result::Ok;
}

int32_t AlarmListBufferMgr::queryAlarmListEnd(int32_t handle) {
  const FunctionTrace scope("AlarmListBufferMgr::queryAlarmListEnd");
  Write_Lock_Guard guard(m_lock);
  // Runs before the delete, so a handle that has timed out is reported as not existing even if
  // nothing had removed it yet.
  refreshAlarmListBuffer();
  traceInfo("AlarmListBufferMgr::queryAlarmListEnd,  delete queryHandle = %d", handle);
  if (deleteBuffer(handle) == Result::Ok) return Result::Ok;
  traceError("AlarmListBufferMgr::queryAlarmListEnd : handle is not exist, queryHandle=%d", handle);
  return Result::InvalidInput;
}

void AlarmListBufferMgr::setQueryTimeOut(int32_t seconds) {
  MutexGuard guard(m_mutex);
  m_queryTimeOut = seconds;
}

int32_t AlarmListBufferMgr::getQueryTimeOut() const {
  MutexGuard guard(m_mutex);
  return m_queryTimeOut;
}

void AlarmListBufferMgr::setMaxBufferSize(uint32_t buffers) {
  MutexGuard guard(m_mutex);
  m_maxBuffers = buffers;
}

uint32_t AlarmListBufferMgr::getMaxBufferSize() const {
  MutexGuard guard(m_mutex);
  return m_maxBuffers;
}

bool AlarmListBufferMgr::AlarmListQueryBuffer::isTimeOut(int32_t timeOut) const {
  const int32_t idle = secondsSince(activeTime);
  traceInfo("AlarmListQueryBuffer::isTimeOut, TimeOut:%d,DiffTime:%d,ActiveTime:%d", timeOut, idle,
            activeTime);
  // Idle time equal to the limit still counts as alive: with a limit of 300, a buffer goes at 301.
  return idle > timeOut;
}

// The caller must hold m_lock for writing. The limit is read once, so one sweep measures all
// buffers against the same value.
void AlarmListBufferMgr::refreshAlarmListBuffer() {
  const int32_t timeOut = getQueryTimeOut();
  std::erase_if(m_buffers, [&](const auto& entry) { return entry.second.isTimeOut(timeOut); });
}

// The pointer is good only while the caller keeps holding m_lock, because a refresh or delete may
// erase the entry.
AlarmListBufferMgr::AlarmListQueryBuffer* AlarmListBufferMgr::getQueryBuffer(int32_t handle) {
  return isValidHandle(handle) ? &m_buffers.at(handle) : nullptr;
}

int32_t AlarmListBufferMgr::deleteBuffer(int32_t handle) {
  return m_buffers.erase(handle) > 0 ? Result::Ok : Result::Fail;
}

}  // namespace Zovoru
