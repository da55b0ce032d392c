// Loading and reading.
#include "platform/store/current_alarms.h"

#include "platform/base/memory.h"
#include "platform/base/platform_call.h"
#include "platform/base/settings.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/store/internal/record_table.h"

namespace Zovoru {

ACE_Thread_Mutex CurAlmMgr::m_instanceMutex;
Singleton<CurAlmMgr> CurAlmMgr::m_instance{m_instanceMutex};

// CSNs in use are those of this store's lifetime, which begins with a load of the table.
CurAlmMgr::CurAlmMgr() { RecordTable::forgetCsnsInUse(); }

CurAlmMgr::~CurAlmMgr() { RecordTable::forgetCsnsInUse(); }

// The name is compared by content, and any other name returns before the instance is asked for.
CurAlmMgr* CurAlmMgr::instance(const std::string& table) {
  return table == kCurrentAlarmTable ? m_instance.get() : nullptr;
}

// Must be called before m_lock is taken, because it takes m_changeMutex and then m_lock for
// writing.
int32_t CurAlmMgr::ensureLoaded() {
  // Every operation passes here, so none answers from memory once the platform is not running.
  if (const int32_t refused = PlatformCall::refusalHere(); refused != Result::Ok) return refused;
  if (m_loaded) return Result::Ok;
  MutexGuard changing(m_changeMutex);
  // Another thread may have finished loading while this one waited for the mutex.
  if (m_loaded) return Result::Ok;
  // The table is read and indexed into local variables, so a failed load leaves the members
  // untouched and readers are shut out only for the moves below.
  AlmRecordMap stored;
  const int32_t result =
      withConnection("CurAlmMgr::ensureLoaded", Result::SelectFailed, [&](SAConnection& db) {
        RecordTable::read(db, {kCurrentAlarmTable}, {}, stored);
        return Result::Ok;
      });
  if (result != Result::Ok) return result;
  std::map<std::string, std::set<int32_t>> csnsByOid;
  for (const auto& [csn, alarm] : stored) csnsByOid[alarm.NE.OID].insert(csn);
  Write_Lock_Guard guard(m_lock);
  m_held = std::move(stored);
  m_csnsByOid = std::move(csnsByOid);
  // Memory now equals the table, so no comment is ahead of it any more.
  m_storedComments.clear();
  // The map is in ascending order, so its last key is the highest CSN: with 3, 7 and 12 held, 12
  // is noted. An empty map has no last key.
  if (!m_held.empty()) RecordTable::noteCsnsInUse(m_held.rbegin()->first);
  // Set last, because the first test above reads it without a lock.
  m_loaded = true;
  return Result::Ok;
}

int32_t CurAlmMgr::unloadUnless(bool known, int32_t result) {
  if (!known) {
    traceError("CurAlmMgr, the store reads its table again before its next operation");
    // The old records stay in memory until ensureLoaded() replaces them.
    m_loaded = false;
  }
  return result;
}

int32_t CurAlmMgr::getDelHisAlmAtOnce() const { return settings()->archiveAlarmsAtOnce ? 1 : 0; }

// The reads answer OutOfMemory too, with what they have found so far.

int32_t CurAlmMgr::queryAlarmIndex(const TargetConditionCode& condition, const SortKeys& sortKeys,
                                   int64_t limit, std::deque<int32_t>& index) const {
  return answeringOutOfMemory("CurAlmMgr::queryAlarmIndex", [&] {
    // The condition is not matched against m_held, so m_lock is not needed here.
    return RecordTable::queryIndex({RecordTable::unfinishedAlarms()}, LogCategory::CurrentAlarms,
                                   condition, sortKeys, limit, index);
  });
}

int32_t CurAlmMgr::queryAlarm(const TargetConditionCode& condition, const SortKeys& sortKeys,
                              uint32_t limit, AlmRecordPtrList& alarms) {
  alarms.clear();
  return answeringOutOfMemory("CurAlmMgr::queryAlarm", [&] {
    std::deque<int32_t> index;
    int32_t result = queryAlarmIndex(condition, sortKeys, limit, index);
    if (result != Result::Ok) return result;
    AlmRecordList found;
    FailedIds goneMeanwhile;
    // The index and the records are read at different moments. An alarm that has left the store in
    // between is skipped, so the list can be shorter than the index; the others keep the index's
    // order.
    result = getAlarmByIndex({index.begin(), index.end()}, found, goneMeanwhile);
    // Runs whatever the result is, so that records found before an allocation failed still reach
    // the caller.
    for (AlmRecord_t& alarm : found) alarms.push_back(makeRecordPtr(std::move(alarm)));
    return result;
  });
}

int32_t CurAlmMgr::getListId(const AlarmFilter& filter, std::deque<int32_t>& csns) {
  csns.clear();
  return answeringOutOfMemory("CurAlmMgr::getListId", [&] {
    if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
    Read_Lock_Guard guard(m_lock);
    for (const auto& [csn, alarm] : m_held) {
      if (filter.isMatch(alarm)) csns.push_back(csn);
    }
    return Result::Ok;
  });
}

// The visitor runs under the read lock. It must not call an operation that changes this store,
// which would wait for that same lock. All misses are reported after the visits, not in the order
// asked.
int32_t CurAlmMgr::visitCurrentAlarmByLogId(const CsnList& csns, AlarmVisitor& visitor) {
  return answeringOutOfMemory("CurAlmMgr::visitCurrentAlarmByLogId", [&] {
    if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
    FailedIds missing;
    Read_Lock_Guard guard(m_lock);
    RecordTable::pick(m_held, csns, missing, [&](const auto& alarm) { visitor.visit(alarm); });
    for (const int32_t csn : missing[Result::RecordNotHeld]) visitor.miss(csn);
    return Result::Ok;
  });
}

int32_t CurAlmMgr::getAlarmByIndex(const CsnList& csns, AlmRecordList& alarms,
                                   FailedIds& failures) {
  return answeringOutOfMemory("CurAlmMgr::getAlarmByIndex", [&] {
    if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
    Read_Lock_Guard guard(m_lock);
    // Copies each record under the lock, so the caller's list stays valid when the store changes.
    RecordTable::pick(m_held, csns, failures, [&](const auto& alarm) { alarms.push_back(alarm); });
    return Result::Ok;
  });
}

int32_t CurAlmMgr::getAlarmListByIndex(const CsnList& csns, AlmRecordList& alarms,
                                       FailedIds& failures) {
  alarms.clear();
  return getAlarmByIndex(csns, alarms, failures);
}

int32_t CurAlmMgr::getAllNEInAlmList(std::set<std::string>& oids) {
  oids.clear();
  return answeringOutOfMemory("CurAlmMgr::getAllNEInAlmList", [&] {
    if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
    Read_Lock_Guard guard(m_lock);
    // The keys come in sorted order, so the hint at the end spares a search for each insertion.
    for (const auto& [oid, csns] : m_csnsByOid) oids.insert(oids.end(), oid);
    return Result::Ok;
  });
}

int32_t CurAlmMgr::getNEFdnsInAlmList(std::map<std::string, std::string>& fdnsByOid) {
  fdnsByOid.clear();
  if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
  Read_Lock_Guard guard(m_lock);
  for (const auto& [oid, csns] : m_csnsByOid) {
    // Relies on two invariants of the index: no OID is kept with an empty set, and every CSN in a
    // set is held, otherwise at() throws. The alarm with the lowest CSN supplies the name: for
    // CSNs 4 and 9 it is alarm 4.
    fdnsByOid.emplace_hint(fdnsByOid.end(), oid, m_held.at(*csns.begin()).NE.FDN);
  }
  return Result::Ok;
}

}  // namespace Zovoru
