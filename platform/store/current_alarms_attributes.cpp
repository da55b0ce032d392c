// Changing what operators have attached to current alarms.
#include <algorithm>
#include <set>
#include <utility>

#include "platform/sql/guard.h"
#include "platform/store/current_alarms.h"
#include "platform/store/internal/record_table.h"

namespace Zovoru {

int32_t CurAlmMgr::setAlarmAttrByLogId(const AlarmAttribute_t& request, CsnList& notHeld,
                                       ChangeOp& change, bool allOrNothing, bool queue) {
  const auto wanted = CommentChange::parse(request.Attributes);
  if (!wanted) return Result::InvalidInput;
  if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;

  MutexGuard changing(m_changeMutex);
  CsnList held;
  for (const int32_t csn : request.Csns) (m_held.contains(csn) ? held : notHeld).push_back(csn);
  if (allOrNothing && held.size() != request.Csns.size()) return Result::RecordNotHeld;
  if (queue && !held.empty()) {
    m_queued[std::this_thread::get_id()].push_back({held, request.Attributes});
  }

  Write_Lock_Guard guard(m_lock);
  for (const int32_t csn : held) {
    AlmRecord_t& alarm = m_held.at(csn);
    m_storedComments.try_emplace(csn, alarm.Comment);
    if (change.Wanted) change.Before.push_back(makeRecordPtr(alarm));
    wanted->applyTo(alarm.Comment);
    if (change.Wanted) change.After.push_back(makeRecordPtr(alarm));
  }
  return Result::Ok;
}

int32_t CurAlmMgr::modAlmAttr(const AlarmAttribute_t& request) {
  if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
  MutexGuard changing(m_changeMutex);
  return writeAttributes(request);
}

int32_t CurAlmMgr::storeIntoDB(StoreMode mode) {
  // Alarms move under this mutex, so to have it is to have waited for them.
  MutexGuard changing(m_changeMutex);
  if (mode == StoreMode::MovingAlarms) return Result::Ok;
  const auto queued = m_queued.extract(std::this_thread::get_id());
  if (!queued) return Result::Ok;
  int32_t result = Result::Ok;
  for (const AlarmAttribute_t& request : queued.mapped()) {
    const int32_t written = writeAttributes(request);
    if (result == Result::Ok) result = written;
  }
  return result;
}

uint32_t CurAlmMgr::getDoingModBufSize() const {
  Read_Lock_Guard guard(m_lock);
  return static_cast<uint32_t>(m_storedComments.size());
}

int32_t CurAlmMgr::writeAttributes(const AlarmAttribute_t& request) {
  const auto wanted = CommentChange::parse(request.Attributes);
  std::vector<int32_t> held;
  std::vector<int32_t> moved;
  for (const int32_t csn : request.Csns) (m_held.contains(csn) ? held : moved).push_back(csn);
  std::set<int32_t> gone;  // Beneath the store, as when a backup has been restored.
  const auto write = [&](SAConnection& db) {
    const int64_t rows =
        executeSql(db, RecordTable::updateComments(kCurrentAlarmTable, held, *wanted));
    if (std::cmp_less(rows, held.size())) {
      gone = RecordTable::rowless(db, kCurrentAlarmTable, {held.begin(), held.end()});
      return Result::RecordNotHeld;
    }
    if (!moved.empty()) executeSql(db, RecordTable::updateComments(kAlarmLogTable, moved, *wanted));
    return Result::Ok;
  };
  bool outcomeUnknown = false;
  const int32_t result =
      wanted ? withTransaction("CurAlmMgr::writeAttributes", Result::Fail, write, outcomeUnknown)
             : Result::InvalidInput;

  // Memory follows the table, in whichever order the steps of two callers have run.
  Write_Lock_Guard guard(m_lock);
  for (const int32_t csn : held) {
    AlarmComment& comment = m_held.at(csn).Comment;
    if (auto stored = m_storedComments.extract(csn)) comment = std::move(stored.mapped());
    if (wanted && result == Result::Ok) wanted->applyTo(comment);
  }
  for (const int32_t csn : gone) drop(csn);
  return unloadUnless(!outcomeUnknown, result);
}

}  // namespace Zovoru
