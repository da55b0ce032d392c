// Changing what operators have attached to current alarms.
#include <algorithm>
#include <set>
#include <utility>

#include "platform/base/memory.h"
#include "platform/sql/guard.h"
#include "platform/store/current_alarms.h"
#include "platform/store/internal/record_table.h"

namespace Zovoru {

int32_t CurAlmMgr::setAlarmAttrByLogId(const AlarmAttribute_t& request, CsnList& notHeld,
                                       ChangeOp& change, bool allOrNothing, bool queue) {
  return answeringOutOfMemory("CurAlmMgr::setAlarmAttrByLogId", [&] {
    return changeInMemory(request, notHeld, change, allOrNothing, queue);
  });
}

// All that the change allocates is made first, so that memory and the queue change together or not
// at all.
int32_t CurAlmMgr::changeInMemory(const AlarmAttribute_t& request, CsnList& notHeld,
                                  ChangeOp& change, bool allOrNothing, bool queue) {
  const auto wanted = CommentChange::parse(request.Attributes);
  if (!wanted) return Result::InvalidInput;
  if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;

  MutexGuard changing(m_changeMutex);
  CsnList held;
  CsnList missing;
  for (const int32_t csn : request.Csns) (m_held.contains(csn) ? held : missing).push_back(csn);
  if (allOrNothing && !missing.empty()) {
    notHeld.splice(notHeld.end(), missing);
    return Result::RecordNotHeld;
  }

  std::vector<AlarmComment> comments;
  comments.reserve(held.size());
  decltype(m_storedComments) stored;
  ChangeOp made;
  for (const int32_t csn : held) {
    AlmRecord_t alarm = m_held.at(csn);
    if (!m_storedComments.contains(csn)) stored.emplace(csn, alarm.Comment);
    if (change.Wanted) made.Before.push_back(makeRecordPtr(alarm));
    wanted->applyTo(alarm.Comment);
    comments.push_back(alarm.Comment);
    if (change.Wanted) made.After.push_back(makeRecordPtr(std::move(alarm)));
  }
  std::vector<AlarmAttribute_t>* queued = nullptr;
  AlarmAttribute_t toWrite;
  if (queue && !held.empty()) {
    toWrite = {held, request.Attributes};
    queued = &m_queued[std::this_thread::get_id()];
    queued->reserve(queued->size() + 1);
  }

  Write_Lock_Guard guard(m_lock);
  // Room for the nodes that move over, so that merging them cannot rehash.
  m_storedComments.reserve(m_storedComments.size() + stored.size());
  auto comment = comments.begin();
  for (const int32_t csn : held) m_held.find(csn)->second.Comment = std::move(*comment++);
  m_storedComments.merge(stored);
  if (queued) queued->push_back(std::move(toWrite));
  notHeld.splice(notHeld.end(), missing);
  change.Before.splice(change.Before.end(), made.Before);
  change.After.splice(change.After.end(), made.After);
  return Result::Ok;
}

int32_t CurAlmMgr::modAlmAttr(const AlarmAttribute_t& request) {
  return answeringOutOfMemory("CurAlmMgr::modAlmAttr", [&] {
    if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
    MutexGuard changing(m_changeMutex);
    return writeAttributes(request);
  });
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

// Cannot throw: memory that runs out before the write puts the held records back as the table has
// them, like a write that fails.
int32_t CurAlmMgr::writeAttributes(const AlarmAttribute_t& request) noexcept {
  try {
    return writeOrUndo(request);
  } catch (const std::bad_alloc&) {
    traceError("CurAlmMgr::writeAttributes, memory ran out");
    takeBackToTable(request.Csns);
    return Result::OutOfMemory;
  }
}

void CurAlmMgr::dropMemoryChanges(const CsnList& csns) noexcept {
  MutexGuard changing(m_changeMutex);
  takeBackToTable(csns);
}

void CurAlmMgr::takeBackToTable(const CsnList& csns) noexcept {
  Write_Lock_Guard guard(m_lock);
  for (const int32_t csn : csns) {
    const auto held = m_held.find(csn);
    auto stored = m_storedComments.extract(csn);
    if (held != m_held.end() && stored) held->second.Comment = std::move(stored.mapped());
  }
}

int32_t CurAlmMgr::writeOrUndo(const AlarmAttribute_t& request) {
  const auto wanted = CommentChange::parse(request.Attributes);
  std::vector<int32_t> held;
  std::vector<int32_t> moved;
  for (const int32_t csn : request.Csns) (m_held.contains(csn) ? held : moved).push_back(csn);
  std::vector<AlarmComment> written =
      wanted ? writtenComments(held, *wanted) : std::vector<AlarmComment>();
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
  for (size_t i = 0; i < held.size(); ++i) {
    AlarmComment& comment = m_held.find(held[i])->second.Comment;
    auto stored = m_storedComments.extract(held[i]);
    if (result == Result::Ok) {
      comment = std::move(written[i]);
    } else if (stored) {
      comment = std::move(stored.mapped());
    }
  }
  for (const int32_t csn : gone) drop(csn);
  return unloadUnless(!outcomeUnknown, result);
}

// The comments as the table has them once the change is written, made before it is, so that memory
// follows without allocating. Needs m_changeMutex.
std::vector<AlarmComment> CurAlmMgr::writtenComments(const std::vector<int32_t>& held,
                                                     const CommentChange& change) const {
  std::vector<AlarmComment> written;
  written.reserve(held.size());
  for (const int32_t csn : held) {
    const auto stored = m_storedComments.find(csn);
    change.applyTo(written.emplace_back(stored == m_storedComments.end() ? m_held.at(csn).Comment
                                                                         : stored->second));
  }
  return written;
}

}  // namespace Zovoru
