/*
 * Lets a client walk through a stored list of CSNs and get the alarms page by page until all are
 * done. The manager keeps the lists in a fixed set of slots and checks the start time stamp along
 * with the slot number, since a slot can be reused. A buffer moves its position forward and reads
 * further CSNs when some yield no record. The manager's lock is held shared during a page read and
 * exclusively to create or destroy, so a buffer cannot vanish under a reader; the buffer's own
 * lock makes its readers take turns.
 */
#include "fm/csn_iterators.h"

#include <algorithm>

#include "fm/query_task.h"
#include "platform/base/clock.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

constexpr int32_t kIdleSeconds = 3600;
constexpr int kMaxRefills = 3;

bool isSlot(int32_t bufferNumber) {
  return bufferNumber >= 0 && bufferNumber < CQueryCsnBufferMgr::kSlots;
}

}  // namespace

// Members are initialised in the order of their declaration, so m_startTimeStamp has to be
// declared before m_lastAccess, which copies it.
CQueryCsnBuffer::CQueryCsnBuffer(int32_t category, const std::deque<int32_t>& csns)
    : m_startTimeStamp(currentTime()),
      m_lastAccess(m_startTimeStamp),
      m_csns(csns),
      m_category(category) {}

bool CQueryCsnBuffer::isOverTime() const { return secondsSince(m_lastAccess) > kIdleSeconds; }

int32_t CQueryCsnBuffer::getAlarmData(int32_t count, AlmRecordList& records) {
  Write_Lock_Guard guard(m_lock);
  records.clear();
  // Tested before the query task, so a finished iterator reports its end even when there is no
  // task.
  if (atEnd()) {
    traceDebug("CQueryCsnBuffer::getAlarmData, already FM_ITERATOR_ALL_DATA_DONE  ");
    return Result::AllDataDone;
  }
  if (!g_AlarmQueryTask) {
    traceError("CQueryCsnBuffer::getAlarmData,g_AlarmQueryTask is NULL");
    return Result::Fail;
  }
  const size_t pageStart = m_position;
  // A negative count is treated as 0, which reads nothing and returns Ok with an empty page.
  const size_t wanted = std::max(count, 0);
  const int32_t result = fillPage(wanted, records);
  m_lastAccess = currentTime();
  if (result == Result::Ok) return resultOfPage(wanted, records.size());

  traceError("CQueryCsnBuffer::getAlarmData, g_AlarmQueryTask->getAlmsByCsns = %d", result);
  // Goes back to the start of the page and drops what was read, so that the client can ask for the
  // same page again.
  m_position = pageStart;
  records.clear();
  return result;
}

int32_t CQueryCsnBuffer::fillPage(size_t count, AlmRecordList& records) {
  // Makes one read and up to kMaxRefills more. If 10 are wanted and the first 10 CSNs yield 8
  // records, the next pass takes 2 CSNs.
  for (int refills = 0; refills <= kMaxRefills && records.size() < count && !atEnd(); ++refills) {
    const auto first = m_csns.begin() + static_cast<ptrdiff_t>(m_position);
    // The position moves on by the number of records still lacking, not by the page size, so no
    // CSN is skipped. It is capped at the end of the list.
    m_position = std::min(m_position + count - records.size(), m_csns.size());
    const CsnList csns(first, m_csns.begin() + static_cast<ptrdiff_t>(m_position));
    AlmRecordList found;
    CsnList missing;
    const int32_t result = g_AlarmQueryTask->getAlmsByCsns(
        m_category, csns, CAlmQueryTask::kCurrentFirst, found, missing);
    if (result != Result::Ok) return result;
    records.splice(records.end(), found);
  }
  return Result::Ok;
}

// A short page at the end is still Ok, and the next call reports AllDataDone. A short page before
// the end means the refills ran out; the records found and the new position are then kept.
int32_t CQueryCsnBuffer::resultOfPage(size_t count, size_t found) const {
  if (found == 0 && atEnd()) {
    traceDebug("CQueryCsnBuffer::getAlarmData, FM_ITERATOR_ALL_DATA_DONE");
    return Result::AllDataDone;
  }
  if (found == count) {
    traceDebug("CQueryCsnBuffer::getAlarmData, get size %d ", found);
    return Result::Ok;
  }
  if (atEnd()) {
    traceDebug("CQueryCsnBuffer::getAlarmData, reach end , get size %d ", found);
    return Result::Ok;
  }
  traceError("CQueryCsnBuffer::getAlarmData, FM_QUERY_BUFF_CHANGE_MUCH  ");
  return Result::BufferChangedTooMuch;
}

ACE_Thread_Mutex CQueryCsnBufferMgr::m_Mutex;
Singleton<CQueryCsnBufferMgr> CQueryCsnBufferMgr::m_Instance{m_Mutex};

CQueryCsnBufferMgr* CQueryCsnBufferMgr::Instance() { return m_Instance.get(); }

void CQueryCsnBufferMgr::Destroy() { m_Instance.destroy(); }

int32_t CQueryCsnBufferMgr::createCsnBuff(int32_t category, const std::deque<int32_t>& csns,
                                          int32_t& bufferNumber, uint32_t& startTimeStamp) {
  Write_Lock_Guard guard(m_lock);
  // An idle buffer is given up only when a new one needs its slot. Its former client is then
  // turned away by the time stamp check in holds.
  auto* slot =
      std::ranges::find_if(m_slots, [](auto& held) { return !held || held->isOverTime(); });
  if (slot == m_slots.end()) {
    traceError("CQueryCsnBufferMgr::getAlarmData, Buffer is Full ");
    return Result::Fail;
  }
  *slot = std::make_unique<CQueryCsnBuffer>(category, csns);
  bufferNumber = static_cast<int32_t>(slot - m_slots.begin());
  startTimeStamp = (*slot)->getStartTimeStamp();
  return Result::Ok;
}

int32_t CQueryCsnBufferMgr::getAlarmData(int32_t bufferNumber, uint32_t startTimeStamp,
                                         int32_t count, AlmRecordList& records) {
  if (!isSlot(bufferNumber)) {
    traceError("CQueryCsnBufferMgr::getAlarmData, sdwBufferNumber invalid");
    return Result::Fail;
  }
  // A shared lock is enough, because the slots are not changed here and the buffer locks itself
  // while it moves its position.
  Read_Lock_Guard guard(m_lock);
  if (!holds(bufferNumber, startTimeStamp)) {
    traceError("CQueryCsnBufferMgr::getAlarmData, pQueryCsnBuffer not exist ");
    return Result::Fail;
  }
  if (m_slots[bufferNumber]->isOverTime()) {
    traceError("CQueryCsnBufferMgr::getAlarmData, pQueryCsnBuffer->isOverTime ");
    return Result::Fail;
  }
  return m_slots[bufferNumber]->getAlarmData(count, records);
}

int32_t CQueryCsnBufferMgr::destroyCsnBuff(int32_t bufferNumber, uint32_t startTimeStamp) {
  traceDebug("CQueryCsnBufferMgr::destroyCsnBuff, swBufferNumber = %d,  uwStartTimeStamp = %d",
             bufferNumber, startTimeStamp);
  // Has to come before holds, which indexes the slots without a range check.
  if (!isSlot(bufferNumber)) {
    traceError("CQueryCsnBufferMgr::destroyCsnBuff, swBufferNumber invalid");
    return Result::Fail;
  }
  Write_Lock_Guard guard(m_lock);
  // A buffer that is already gone, or whose slot now has another time stamp, is left alone and the
  // call still returns Ok.
  if (holds(bufferNumber, startTimeStamp)) {
    traceDebug(
        "CQueryCsnBufferMgr::destroyCsnBuff,  delete swBufferNumber = %d,  uwStartTimeStamp = %d",
        bufferNumber, startTimeStamp);
    m_slots[bufferNumber].reset();
  }
  return Result::Ok;
}

// Needs a valid slot number and m_lock held by the caller.
bool CQueryCsnBufferMgr::holds(int32_t bufferNumber, uint32_t startTimeStamp) const {
  const auto& buffer = m_slots[bufferNumber];
  return buffer && buffer->getStartTimeStamp() == startTimeStamp;
}

}  // namespace Zovoru
