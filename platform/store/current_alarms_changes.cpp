// Raising, clearing, acknowledging, archiving and deleting.
#include <algorithm>
#include <deque>
#include <tuple>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/memory.h"
#include "platform/base/trace.h"
#include "platform/host/inventory.h"
#include "platform/sql/guard.h"
#include "platform/store/current_alarms.h"
#include "platform/store/internal/record_table.h"

namespace Zovoru {
namespace {

// An NE may give two alarms one serial number, for instance after it has restarted.
using Identity = std::tuple<int32_t, AlarmInfo_t, std::string>;

Identity identityOf(const AlmRecord_t& alarm, const std::string& neFdn) {
  return {alarm.AgentCsn, alarm.AlarmInfo, alarm.FDN.empty() ? neFdn : alarm.FDN};
}

void copyClearing(const AlmRecord_t& from, AlmRecord_t& to) {
  to.IsCleared = from.IsCleared;
  to.ClearUtc = from.ClearUtc;
  to.ClearDst = from.ClearDst;
}

void copyAcknowledgement(const AlmRecord_t& from, AlmRecord_t& to) {
  to.IsConfirmed = from.IsConfirmed;
  to.AckUtc = from.AckUtc;
  to.AckDst = from.AckDst;
  to.AckMarker = from.AckMarker;
  to.StateFlags = from.StateFlags;
}

AlmRecord_t clearedAt(int32_t utc, AlmRecord_t alarm) {
  alarm.IsCleared = 1;
  alarm.ClearUtc = utc;
  alarm.ClearDst = QzFMTimeUtil::GetSvrCurrentDstOffset(utc);
  return alarm;
}

std::set<int32_t> finishedAmong(const std::vector<AlmRecord_t>& alarms) {
  std::set<int32_t> csns;
  for (const AlmRecord_t& alarm : alarms) {
    if (alarm.isFinished()) csns.insert(alarm.LogId);
  }
  return csns;
}

// The active alarms of a report, each once, as the tables can hold them. A device may list one
// alarm twice, and its texts need not be UTF-8; the copies that had to be mended go to `mended`.
std::vector<const AlmRecord_t*> activeOnce(const ReportedAlarms& reported, const std::string& neFdn,
                                           std::deque<AlmRecord_t>& mended) {
  std::vector<const AlmRecord_t*> active;
  active.reserve(reported.size());
  std::set<Identity> seen;
  for (const auto& [agentCsn, asReported] : reported) {
    if (asReported.IsCleared != 0) continue;
    const AlmRecord_t* alarm = &asReported;
    if (!RecordTable::isStorable(asReported)) {
      alarm = &mended.emplace_back(asReported);
      RecordTable::mendText(mended.back());
    }
    if (seen.insert(identityOf(*alarm, neFdn)).second) active.push_back(alarm);
  }
  return active;
}

void deleteRows(SAConnection& db, const SACondition& which) {
  executeSql(db, SqlText("delete from ") + kCurrentAlarmTable + " where " + which);
}

// Returns the CSNs that had no row to move.
std::set<int32_t> moveRowsToLog(SAConnection& db, const std::set<int32_t>& csns) {
  if (csns.empty()) return {};
  const SACondition which = isAnyOf("LogId", csns);
  const int64_t moved =
      executeSql(db, SqlText("insert into ") + kAlarmLogTable + " select * from " +
                         kCurrentAlarmTable + " where " + which);
  std::set<int32_t> gone;
  if (std::cmp_less(moved, csns.size())) gone = RecordTable::rowless(db, kCurrentAlarmTable, csns);
  deleteRows(db, which);
  return gone;
}

// A CSN that a counter set back has given out again must not stand for two alarms.
void refuseHeldCsns(const AlmRecordMap& held, const std::vector<AlmRecord_t>& added) {
  for (const AlmRecord_t& alarm : added) {
    if (held.contains(alarm.LogId)) {
      throw SAException("CSN " + std::to_string(alarm.LogId) + " is held for another alarm");
    }
  }
}

}  // namespace

int32_t CurAlmMgr::raiseAlarms(Records& alarms) {
  return answeringOutOfMemory("CurAlmMgr::raiseAlarms", [&] {
    if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
    Records added = alarms;
    if (std::ranges::any_of(added, [](const auto& alarm) { return alarm.NE.FDN.empty(); })) {
      return Result::InvalidInput;
    }
    // The OID comes in its stored form, which the FDN must have first.
    RecordTable::makeTextStorable("CurAlmMgr::raiseAlarms", added);
    for (AlmRecord_t& alarm : added) {
      const int32_t mapped =
          ProductCustomizeModuleManager::instance()->fdn2Oid(alarm.NE.FDN, alarm.NE.OID);
      if (mapped != Result::Ok) return mapped;
    }
    MutexGuard changing(m_changeMutex);
    Records unchanged;
    FailedIds none;
    const int32_t result = commit(added, unchanged, getDelHisAlmAtOnce(), none);
    if (result == Result::Ok) alarms = std::move(added);
    return result;
  });
}

int32_t CurAlmMgr::storeCleared(const AlmRecordPtrList& alarms, FailedIds& failures) {
  return storeStates(alarms, copyClearing, failures);
}

int32_t CurAlmMgr::storeAcknowledged(const AlmRecordPtrList& alarms, FailedIds& failures) {
  return storeStates(alarms, copyAcknowledgement, failures);
}

int32_t CurAlmMgr::storeStates(const AlmRecordPtrList& alarms, CopyState copy,
                               FailedIds& failures) {
  return answeringOutOfMemory("CurAlmMgr::storeStates", [&] {
    if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
    MutexGuard changing(m_changeMutex);
    Records added;
    Records changed;
    std::set<int32_t> seen;
    FailedIds notHeld;
    // Of two records with one CSN the later counts.
    for (auto alarm = alarms.rbegin(); alarm != alarms.rend(); ++alarm) {
      const auto held = m_held.find((*alarm)->LogId);
      if (held == m_held.end()) {
        notHeld[Result::RecordNotHeld].push_front((*alarm)->LogId);
      } else if (seen.insert(held->first).second) {
        copy(**alarm, changed.emplace_back(held->second));
      }
    }
    // The caller's failures are copied before the commit, and take the new ones after it.
    FailedIds reported = failures;
    const int32_t result = commit(added, changed, getDelHisAlmAtOnce(), notHeld);
    if (result != Result::Ok) return result;
    const int32_t answer = batchResult(notHeld, alarms.size());
    moveFailures(reported, notHeld);
    failures.swap(reported);
    return answer;
  });
}

int32_t CurAlmMgr::archiveFinishedAlarms() {
  return answeringOutOfMemory("CurAlmMgr::archiveFinishedAlarms",
                              [&] { return archiveFinished(); });
}

int32_t CurAlmMgr::archiveFinished() {
  if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
  MutexGuard changing(m_changeMutex);
  std::set<int32_t> finished;
  for (const auto& [csn, alarm] : m_held) {
    if (alarm.isFinished()) finished.insert(csn);
  }
  if (finished.empty()) return Result::Ok;
  // They are stored as they are held, so they move without being written first.
  {
    Write_Lock_Guard guard(m_lock);
    m_moving = finished;
  }
  // An alarm whose row has gone beneath the store is gone, but it has not been archived. Its
  // failure is filed before the commit, so that nothing after it allocates.
  FailedIds failures;
  bool outcomeUnknown = false;
  const auto move = [&](SAConnection& db) {
    for (const int32_t csn : moveRowsToLog(db, finished)) {
      addFailedId(failures, csn, Result::RecordNotHeld);
    }
    return Result::Ok;
  };
  const int32_t result = withTransaction("CurAlmMgr::archiveFinishedAlarms", Result::WriteFailed,
                                         move, outcomeUnknown);
  Write_Lock_Guard guard(m_lock);
  m_moving.clear();
  if (result != Result::Ok) return unloadUnless(!outcomeUnknown, result);
  for (const int32_t csn : finished) drop(csn);
  return batchResult(failures, finished.size());
}

int32_t CurAlmMgr::refreshActiveAlm(const std::string& oid, const ReportedAlarms& reported,
                                    AlmRecordPtrList& newAlarms) {
  return answeringOutOfMemory("CurAlmMgr::refreshActiveAlm",
                              [&] { return refresh(oid, reported, newAlarms); });
}

int32_t CurAlmMgr::refresh(const std::string& oid, const ReportedAlarms& reported,
                           AlmRecordPtrList& newAlarms) {
  NEInfo_t ne{.OID = asStoredName(oid)};
  int32_t result = ProductCustomizeModuleManager::instance()->oid2Fdn(ne.OID, ne.FDN);
  if (result == Result::Ok) result = ensureLoaded();
  if (result != Result::Ok) return result;

  MutexGuard changing(m_changeMutex);
  // The NE may have been deleted while its device answered. Under this lock its deletion either
  // comes before the check or finds the alarms stored and takes them too.
  if (GetZoneInfoByNe(ne.FDN) == kNEInNoZone) {
    traceError("CurAlmMgr::refreshActiveAlm, NE %s is gone, so are its alarms", ne.FDN);
    result = deleteRowsOf(csnsOfNE(ne.OID));
    return result == Result::Ok ? Result::Fail : result;
  }
  std::multimap<Identity, const AlmRecord_t*> unreported;
  for (const int32_t csn : csnsOfNE(ne.OID)) {
    const AlmRecord_t& held = m_held.at(csn);
    if (held.IsCleared == 0) unreported.emplace(identityOf(held, ne.FDN), &held);
  }
  Records added;
  added.reserve(reported.size());
  std::deque<AlmRecord_t> mended;
  for (const AlmRecord_t* alarm : activeOnce(reported, ne.FDN, mended)) {
    const auto [known, end] = unreported.equal_range(identityOf(*alarm, ne.FDN));
    if (known == end) {
      added.emplace_back(*alarm).NE = ne;
    } else {
      unreported.erase(known);
    }
  }
  RecordTable::traceMendedText("CurAlmMgr::refreshActiveAlm", mended.size());
  Records cleared;
  const int32_t now = currentTime();
  for (const auto& [identity, held] : unreported) cleared.push_back(clearedAt(now, *held));

  // The caller's pointers are made before the commit, and take the stored alarms after it.
  AlmRecordPtrList stored;
  for (size_t i = 0; i < added.size(); ++i) stored.push_back(makeRecordPtr({}));
  // Alarms whose rows have gone need no clearing.
  FailedIds gone;
  result = commit(added, cleared, getDelHisAlmAtOnce(), gone);
  if (result != Result::Ok) return result;
  auto alarm = added.begin();
  for (AlmRecordPtr& pointer : stored) *pointer = std::move(*alarm++);
  newAlarms.splice(newAlarms.end(), stored);
  return Result::Ok;
}

int32_t CurAlmMgr::delNEAlarms(const std::string& ne, bool& deletedAny) {
  deletedAny = false;
  return answeringOutOfMemory("CurAlmMgr::delNEAlarms", [&] {
    // The inventory's own name comes first, then the name as it is held: an earlier version stored
    // some that are no stored form now.
    StringList names = readingsOfName(ne);
    if (names.size() == 1) names.push_front(ne);
    return deleteAlarmsOf(names, deletedAny);
  });
}

int32_t CurAlmMgr::delNEAlarmsHeldAs(const std::string& ne, bool& deletedAny) {
  deletedAny = false;
  return answeringOutOfMemory("CurAlmMgr::delNEAlarms",
                              [&] { return deleteAlarmsOf({ne}, deletedAny); });
}

int32_t CurAlmMgr::deleteAlarmsOf(const StringList& names, bool& deletedAny) {
  if (const int32_t result = ensureLoaded(); result != Result::Ok) return result;
  MutexGuard changing(m_changeMutex);
  std::vector<int32_t> csns;
  for (const std::string& ne : names) {
    csns = csnsOfNE(ne);
    for (auto entry = m_csnsByOid.begin(); csns.empty() && entry != m_csnsByOid.end(); ++entry) {
      if (m_held.at(*entry->second.begin()).NE.FDN == ne) csns = csnsOfNE(entry->first);
    }
    if (!csns.empty()) break;
  }
  if (csns.empty()) return Result::Ok;
  const int32_t result = deleteRowsOf(csns);
  deletedAny = result == Result::Ok;
  return result;
}

int32_t CurAlmMgr::deleteRowsOf(const std::vector<int32_t>& csns) {
  if (csns.empty()) return Result::Ok;
  bool outcomeUnknown = false;
  const auto remove = [&](SAConnection& db) {
    deleteRows(db, isAnyOf("LogId", csns));
    return Result::Ok;
  };
  const int32_t result =
      withTransaction("CurAlmMgr::delNEAlarms", Result::DeleteFailed, remove, outcomeUnknown);
  Write_Lock_Guard guard(m_lock);
  if (result != Result::Ok) return unloadUnless(!outcomeUnknown, result);
  for (const int32_t csn : csns) drop(csn);
  return Result::Ok;
}

int32_t CurAlmMgr::commit(Records& added, Records& changed, bool archive, FailedIds& gone) {
  if (added.empty() && changed.empty()) return Result::Ok;
  if (archive) {
    Write_Lock_Guard guard(m_lock);
    m_moving = finishedAmong(changed);
  }
  Holding holding;
  std::set<int32_t> rowless;
  FailedIds goneRows;
  bool outcomeUnknown = false;
  const int32_t result = withTransaction(
      "CurAlmMgr::commit", Result::WriteFailed,
      [&](SAConnection& db) {
        RecordTable::completeNewRecords(db, added);
        refuseHeldCsns(m_held, added);
        RecordTable::insert(db, kCurrentAlarmTable, added);
        rowless = RecordTable::updateStates(db, kCurrentAlarmTable, changed);
        moveRowsToLog(db, m_moving);
        if (archive) moveRowsToLog(db, finishedAmong(added));
        // Last, once the CSNs and the rows that have gone are known: when memory runs out here,
        // the transaction is undone.
        holding = prepareHolding(added, archive);
        for (const AlmRecord_t& alarm : changed) {
          if (rowless.contains(alarm.LogId)) {
            addFailedId(goneRows, alarm.LogId, Result::RecordNotHeld);
          }
        }
        return Result::Ok;
      },
      outcomeUnknown);

  Write_Lock_Guard guard(m_lock);
  m_moving.clear();
  if (result != Result::Ok) return unloadUnless(!outcomeUnknown, result);
  RecordTable::noteCsnsInUse(added);
  hold(holding);
  replace(changed, archive, rowless);
  moveFailures(gone, goneRows);
  return Result::Ok;
}

CurAlmMgr::Holding CurAlmMgr::prepareHolding(const Records& added, bool archive) {
  Holding holding;
  for (const AlmRecord_t& alarm : added) {
    if (archive && alarm.isFinished()) continue;
    holding.records.emplace(alarm.LogId, alarm);
    holding.csnsByOid[alarm.NE.OID].insert(alarm.LogId);
  }
  return holding;
}

bool CurAlmMgr::isDumpingLogs(const CsnList& csns) const {
  Read_Lock_Guard guard(m_lock);
  return std::ranges::any_of(csns, [&](int32_t csn) { return m_moving.contains(csn); });
}

std::vector<int32_t> CurAlmMgr::csnsOfNE(const std::string& oid) const {
  const auto found = m_csnsByOid.find(oid);
  if (found == m_csnsByOid.end()) return {};
  return {found->second.begin(), found->second.end()};
}

// Merging moves the prepared nodes over, and allocates nothing. A CSN that is held already keeps
// its alarm.
void CurAlmMgr::hold(Holding& holding) noexcept {
  m_held.merge(holding.records);
  for (const auto& [csn, refused] : holding.records) {
    traceError("CurAlmMgr::hold, CSN %d is held for another alarm", csn);
    holding.csnsByOid[refused.NE.OID].erase(csn);
  }
  for (auto ne = holding.csnsByOid.begin(); ne != holding.csnsByOid.end();) {
    const auto known = m_csnsByOid.find(ne->first);
    if (ne->second.empty()) {
      ++ne;
    } else if (known == m_csnsByOid.end()) {
      m_csnsByOid.insert(holding.csnsByOid.extract(ne++));
    } else {
      known->second.merge((ne++)->second);
    }
  }
}

// The changed alarms are held already, under the NE that they keep.
void CurAlmMgr::replace(Records& changed, bool archive, const std::set<int32_t>& rowless) noexcept {
  for (AlmRecord_t& alarm : changed) {
    if (rowless.contains(alarm.LogId) || (archive && alarm.isFinished())) {
      drop(alarm.LogId);
    } else if (const auto held = m_held.find(alarm.LogId); held != m_held.end()) {
      held->second = std::move(alarm);
    }
  }
}

void CurAlmMgr::drop(int32_t csn) noexcept {
  const auto held = m_held.extract(csn);
  if (!held) return;
  const auto ne = m_csnsByOid.find(held.mapped().NE.OID);
  ne->second.erase(csn);
  if (ne->second.empty()) m_csnsByOid.erase(ne);
  m_storedComments.erase(csn);
}

}  // namespace Zovoru
