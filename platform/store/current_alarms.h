// The current alarms, held in memory and in their table. An alarm that is cleared and acknowledged
// moves to the alarm log, so that it is always in exactly one of the two.
//
// Safe from any thread. Changes run one at a time and reach memory only once they are committed, so
// readers never wait for the database. The table is loaded at first use; until that has worked,
// every operation tries again and returns the failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/alarm/condition.h"
#include "platform/base/export.h"
#include "platform/base/singleton.h"
#include "platform/base/text.h"
#include "platform/sql/table_names.h"
#include "platform/store/attribute.h"
#include "platform/store/visitors.h"

namespace Zovoru {

class CommentChange;

// The alarms that an NE reports as active, by their AgentCsn.
using ReportedAlarms = std::multimap<int32_t, AlmRecord_t>;

enum class StoreMode : uint8_t {
  PendingChanges = 1,  // Write the changes that this thread has queued.
  MovingAlarms = 2,    // Wait until the alarms on their way to the log have arrived.
};

class ZOVORU_PLATFORM_API CurAlmMgr {
 public:
  // Null for any other name.
  static CurAlmMgr* instance(const std::string& table = kCurrentAlarmTable);

  // For the host. Each of these stores all of its change or nothing.

  // On success the alarms are as stored, with their CSNs.
  [[nodiscard]] int32_t raiseAlarms(std::vector<AlmRecord_t>& alarms);
  // These take only the clearing, or only the acknowledgement, from each record, so a stale copy
  // undoes nothing else. CSNs that are not held are filed under RecordNotHeld, for a batch result.
  // So are those whose rows have gone from the table beneath the store, which then lets them go.
  [[nodiscard]] int32_t storeCleared(const AlmRecordPtrList& alarms, FailedIds& failures);
  [[nodiscard]] int32_t storeAcknowledged(const AlmRecordPtrList& alarms, FailedIds& failures);
  // Moves the finished alarms to the log, for a host that has switched archiveAlarmsAtOnce off.
  // Alarms whose rows have gone count as failed with RecordNotHeld, for a batch result.
  [[nodiscard]] int32_t archiveFinishedAlarms();

  // 0 while finished alarms stay in the current table.
  int32_t getDelHisAlmAtOnce() const;

  // Queries by condition see unfinished alarms only. A limit of 0 or less means all.

  [[nodiscard]] int32_t queryAlarmIndex(const TargetConditionCode& condition,
                                        const SortKeys& sortKeys, int64_t limit,
                                        std::deque<int32_t>& index) const;
  [[nodiscard]] int32_t queryAlarm(const TargetConditionCode& condition, const SortKeys& sortKeys,
                                   uint32_t limit, AlmRecordPtrList& alarms);
  // In ascending order.
  [[nodiscard]] int32_t getListId(const AlarmFilter& filter, std::deque<int32_t>& csns);

  // Reads by CSN go in the order asked. A CSN that is not held is filed under RecordNotHeld, which
  // is no failure.

  [[nodiscard]] int32_t visitCurrentAlarmByLogId(const CsnList& csns, AlarmVisitor& visitor);
  // Appends to the list.
  [[nodiscard]] int32_t getAlarmByIndex(const CsnList& csns, AlmRecordList& alarms,
                                        FailedIds& failures);
  // Replaces the list.
  [[nodiscard]] int32_t getAlarmListByIndex(const CsnList& csns, AlmRecordList& alarms,
                                            FailedIds& failures);

  // Attributes change in two steps: in memory, then in the table. When the second fails, the held
  // records go back to what the table has.

  // The first step. With `allOrNothing`, one CSN that is not held refuses the request. With `queue`
  // the second step is this thread's next storeIntoDB, otherwise the caller's own modAlmAttr.
  [[nodiscard]] int32_t setAlarmAttrByLogId(const AlarmAttribute_t& request, CsnList& notHeld,
                                            ChangeOp& change, bool allOrNothing, bool queue);
  // An alarm that has moved to the log since the first step is changed there. When an alarm's row
  // has gone from the table beneath the store, the second step changes nothing, gives
  // RecordNotHeld and lets that alarm go.
  [[nodiscard]] int32_t modAlmAttr(const AlarmAttribute_t& request);
  // For a caller whose second step cannot run: the held records go back to what the table has.
  void dropMemoryChanges(const CsnList& csns) noexcept;
  [[nodiscard]] int32_t storeIntoDB(StoreMode mode);
  // The number of alarms that are between the two steps.
  uint32_t getDoingModBufSize() const;
  // Whether one of the alarms is on its way to the log at this moment.
  bool isDumpingLogs(const CsnList& csns) const;

  // NEs.

  // An NE is held under the stored form of its OID and FDN (see toStoredName). The operations below
  // take either form, and those that give names give the stored one.

  // Brings the NE's alarms into line with those that it reports, in one transaction. Known alarms
  // stay as they are, those no longer reported are cleared, and the new ones are appended. Alarms
  // that the report lists more than once (same AgentCsn, kind and object) count once. An NE that is
  // known to be gone loses its alarms instead, and the result is Fail.
  [[nodiscard]] int32_t refreshActiveAlm(const std::string& oid, const ReportedAlarms& reported,
                                         AlmRecordPtrList& newAlarms);
  // Takes the NE's OID or its FDN. A name that holds U+FFFF and reads as the stored form of another
  // is taken as the inventory's own name first (see readingsOfName): the other is taken when no
  // alarm is held under that one.
  [[nodiscard]] int32_t delNEAlarms(const std::string& ne, bool& deletedAny);
  // The same for the NE's OID or FDN as it is held, as this store's lists give it.
  [[nodiscard]] int32_t delNEAlarmsHeldAs(const std::string& ne, bool& deletedAny);
  [[nodiscard]] int32_t getAllNEInAlmList(std::set<std::string>& oids);
  // The FDN of each of those NEs, by OID.
  [[nodiscard]] int32_t getNEFdnsInAlmList(std::map<std::string, std::string>& fdnsByOid);

 private:
  using Records = std::vector<AlmRecord_t>;
  using CopyState = void (*)(const AlmRecord_t& from, AlmRecord_t& to);

  friend class Singleton<CurAlmMgr>;
  CurAlmMgr();
  ~CurAlmMgr();

  // Takes m_changeMutex.
  [[nodiscard]] int32_t ensureLoaded();
  // The public operations, which these run, answer OutOfMemory for an allocation that fails.
  [[nodiscard]] int32_t storeStates(const AlmRecordPtrList& alarms, CopyState copy,
                                    FailedIds& failures);
  [[nodiscard]] int32_t archiveFinished();
  [[nodiscard]] int32_t refresh(const std::string& oid, const ReportedAlarms& reported,
                                AlmRecordPtrList& newAlarms);
  // Of the first of the names under which alarms are held.
  [[nodiscard]] int32_t deleteAlarmsOf(const StringList& names, bool& deletedAny);
  [[nodiscard]] int32_t changeInMemory(const AlarmAttribute_t& request, CsnList& notHeld,
                                       ChangeOp& change, bool allOrNothing, bool queue);

  // What holding the alarms that a commit adds takes, made before it commits, so that holding them
  // cannot fail once they are stored.
  struct Holding {
    AlmRecordMap records;
    std::map<std::string, std::set<int32_t>> csnsByOid;
  };

  // These need m_changeMutex.
  // The CSNs of changed alarms whose rows have gone from the table beneath the store, as after a
  // backup was restored, are filed under RecordNotHeld and no longer held.
  [[nodiscard]] int32_t commit(Records& added, Records& changed, bool archive, FailedIds& gone);
  static Holding prepareHolding(const Records& added, bool archive);
  std::vector<int32_t> csnsOfNE(const std::string& oid) const;
  [[nodiscard]] int32_t deleteRowsOf(const std::vector<int32_t>& csns);
  [[nodiscard]] int32_t writeAttributes(const AlarmAttribute_t& request) noexcept;
  [[nodiscard]] int32_t writeOrUndo(const AlarmAttribute_t& request);
  void takeBackToTable(const CsnList& csns) noexcept;
  std::vector<AlarmComment> writtenComments(const std::vector<int32_t>& held,
                                            const CommentChange& change) const;

  // These need both locks.
  // After a commit whose outcome nobody could tell, memory may lack what the table has, so the
  // next operation loads the table afresh. Returns the result.
  int32_t unloadUnless(bool known, int32_t result);
  // These cannot fail. A new alarm never takes the place of another of its CSN. A changed one is
  // held already.
  void hold(Holding& holding) noexcept;
  void replace(Records& changed, bool archive, const std::set<int32_t>& rowless) noexcept;
  void drop(int32_t csn) noexcept;

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CurAlmMgr> m_instance;

  // Held over a whole change, and taken before m_lock and before a connection.
  ACE_Thread_Mutex m_changeMutex;
  std::map<std::thread::id, std::vector<AlarmAttribute_t>> m_queued;  // Guarded by m_changeMutex.
  std::atomic<bool> m_loaded = false;

  // What follows changes under both locks, so either is enough to read it.
  mutable RW_Lock m_lock;
  AlmRecordMap m_held;
  std::map<std::string, std::set<int32_t>> m_csnsByOid;
  std::unordered_map<int32_t, AlarmComment>
      m_storedComments;  // Where memory is ahead of the table.
  std::set<int32_t> m_moving;
};

}  // namespace Zovoru
