// Alarms and events, their comments, and their synchronisation with the NEs.
#include "fm/ne_synchronisation.h"
#include "fm/ne_synchronisation_attributes.h"
#include "fm/ne_synchronisation_task.h"
#include "fm/query_task.h"
#include "fm/short_comments.h"
#include "platform/store/alarm_log.h"
#include "platform/store/event_log.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"
#include "tests/system/subjects.h"

namespace Zovoru::test {
namespace {

// The CSNs of the stock. The NEs .1 and .2 report something else than they have here.
enum Stock : int32_t {
  // These values rest on the order in which stock() raises its records, as alarms and events share
  // one count: the six alarms of its first call take 1 to 6, the one raised with archiving off
  // takes 7, and the two events take 8 and 9. A record added in between shifts those behind it.
  kActive = 1,  // On .1, like the next.
  kAcknowledged,
  kActiveOnSecond,  // On .2, like the next.
  kCleared,
  kHistory,          // On .3.
  kOnUnknownNE,      // On .5, which the inventory does not list.
  kAwaitingArchive,  // On .5 too, and finished.
  kEvent,            // On .4, like the next.
  kOtherEvent,
};

CurAlmMgr& current() { return *CurAlmMgr::instance(); }
QzFMAlmSynOperatorWrapper& synchroniser() { return *QzFMAlmSynOperatorWrapper::Instance(); }

int32_t raise(std::vector<AlmRecord_t> alarms) { return current().raiseAlarms(alarms); }

int32_t raiseEvent(const std::string& ne) {
  // Two events, so that a store of only one of them would show.
  std::vector events{alarmOn(ne, 1), alarmOn(ne, 2)};
  return CEventLogMgr::instance()->raiseEvents(events);
}

// `store` takes the clearing or the acknowledgement.
int32_t storeState(decltype(&CurAlmMgr::storeCleared) store, const CsnList& csns) {
  AlmRecordPtrList alarms;
  // The record holds only the CSN and what finished() sets, which is enough for either store
  // function.
  for (const int32_t csn : csns) alarms.push_back(makeRecordPtr(finished({.LogId = csn})));
  FailedIds failures;
  return (current().*store)(alarms, failures);
}

int32_t clear(const CsnList& csns) { return storeState(&CurAlmMgr::storeCleared, csns); }
int32_t acknowledge(const CsnList& csns) { return storeState(&CurAlmMgr::storeAcknowledged, csns); }

int32_t deleteAlarmsOf(const std::string& ne) {
  bool deletedAny = false;
  return current().delNEAlarms(ne, deletedAny);
}

int32_t purge(CAlarmOperatorBase& log) {
  int64_t deleted = 0;
  // The limit is one above kStart, so that records dated kStart count as before it.
  return log.deleteRecordsBefore(TestClock::kStart + 1, deleted);
}

int32_t comment(int32_t csn, int8_t category) {
  int32_t kind = 0;
  return CAlmShortCommentMgr().setAlarmEventComment(
      kAlice.UserID, {.LogType = category, .LogId = csn}, "one", kind);
}

// The default text differs from the one in comment(), so a picture shows which of the two
// operations wrote it.
int32_t commentAll(const CsnList& csns, int8_t category, const std::string& text = "many") {
  FailedIds failures;
  return CAlmShortCommentMgr().batchOpAlarmComment(kRoot, csns, text, category, failures);
}

int32_t synchronise(const std::string& ne) {
  return synchroniser().OnlyOneNeSyn({kAlice.Token}, ne, SynMode::ClientCheck);
}

int32_t synchroniseList() {
  FailedNEs failures;
  return synchroniser().SynNEList({".1", ".2"}, failures, QzFMAlmSynOperatorWrapper::kNoTask,
                                  nullptr, SynMode::Timed);
}

int32_t checkNEs() {
  FailedNEs failures;
  return synchroniser().CheckNeAlm(kAlice, {".1", ".2"}, failures);
}

int32_t runTask() {
  QzFMAutoNESyncTaskImpl& task = *QzFMAutoNESyncTaskImpl::instance();
  TimerParam timer;
  TaskFlag flag;
  tagTaskInfo info;
  // A run with id 1 fails on an instance that has not been set up, so Init comes first each time.
  // The parameters are empty, so the run takes the NEs of the inventory.
  EXPECT_OK(task.Init(timer, flag, info));
  return task.startTask(1, {});
}

void archiveAtOnce(bool on) {
  // Changes a copy of what is in force, so the other settings stay as they are.
  Settings changed = *settings();
  changed.archiveAlarmsAtOnce = on;
  applySettings(std::move(changed));
}

void stock() {
  raiseAlarms({alarmOn(".1", 1), alarmOn(".1", 2), alarmOn(".2", 1), alarmOn(".2", 2),
               finished(alarmOn(".3")), alarmOn(".5")});
  // After these two calls kAcknowledged lacks only its clearing and kCleared only its
  // acknowledgement. AlarmsClear therefore finishes the first but merely clears kActiveOnSecond,
  // and AlarmsAcknowledge finishes kCleared but not kActive, so both cover an alarm that moves and
  // one that stays.
  EXPECT_OK(acknowledge({kAcknowledged}));
  EXPECT_OK(clear({kCleared}));
  // With archiving at once the next alarm, finished when raised, would go to the log like
  // kHistory, and AlarmsArchive would find nothing to move.
  archiveAtOnce(false);
  raiseAlarms({finished(alarmOn(".5", 2))});
  archiveAtOnce(true);
  EXPECT_OK(raiseEvent(".4"));
}

void reportRecords(const std::string& store, const AlmRecordList& records, Picture& picture) {
  for (const AlmRecord_t& record : records) {
    // The store stands in the text and not in the key, and the records of an NE are joined into
    // one entry. An alarm that moves from current to history thus changes a single item, such as
    // records|.1, and ItemByItem is judged by NE.
    picture[joined("records", record.NE.FDN)] +=
        joined(store, record.LogId, record.AlarmInfo.AlarmID, record.IsCleared, record.IsConfirmed,
               record.Comment.Text, record.Comment.Operator, record.Comment.Flag);
  }
}

AlmRecordList heldAlarms() {
  struct All : AlarmFilter {
    bool isMatch(const AlmRecord_t& /*record*/) const override { return true; }
  };
  std::deque<int32_t> csns;
  EXPECT_OK(current().getListId(All(), csns));
  AlmRecordList records;
  FailedIds gone;
  EXPECT_OK(current().getAlarmByIndex({csns.begin(), csns.end()}, records, gone));
  return records;
}

AlmRecordList logged(char logType) {
  constexpr uint32_t kSession = 999;
  int32_t count = 0;
  // This call finds and counts the records, and the next fetches them from 0 up to that count.
  // Closing ends the session, whose fixed number the next call of logged() uses again.
  EXPECT_OK(g_AlarmQueryTask->QueryAlm(TargetConditionCode(logType), kSession, 1, {}, 0, count));
  AlmRecordList records;
  BufferInfo_t info;
  EXPECT_OK(g_AlarmQueryTask->Query(0, count, kSession, 1, records, info, kPatientUser));
  EXPECT_OK(g_AlarmQueryTask->CloseQuery(kSession, 1));
  return records;
}

void report(Picture& picture) {
  reportRecords("current", heldAlarms(), picture);
  reportRecords("history", logged(QueryLogType::AlarmLogOnly), picture);
  reportRecords("event", logged(QueryLogType::EventLog), picture);

  NEAutoSynAttrList entries;
  EXPECT_OK(CNEAutoSynAttrMgr::instance()->getNEAutoSynAttrs(kRoot, entries));
  for (const CNEAutoSynAttr_t& entry : entries) {
    picture[joined("synchronisation", entry.NeOid)] +=
        joined(entry.SynCycle, entry.IsStartSyn, entry.IsRecoverSyn);
  }
}

// Any thread's synchronisation clears the new alarms, so they move to the log at any moment once
// they are acknowledged, and the comments have to follow them there.
void work(int32_t serial) {
  const std::string ne = serial % 2 == 0 ? ".1" : ".2";
  // Rounds have alarm ids of their own, as long as their serials are less than 900 apart: serial 7
  // raises 107 and 1007 on .2.
  const CsnList csns = raiseAlarms({alarmOn(ne, 100 + serial), alarmOn(ne, 1000 + serial)});
  const CsnList events = raiseEvents({alarmOn(ne)});
  // Only the first is acknowledged, so the synchronisation finishes it and it moves to the log,
  // while the second is merely cleared and stays.
  EXPECT_OK(acknowledge({csns.front()}));
  const std::string text = "round " + std::to_string(serial);
  EXPECT_OK(commentAll({kActive, csns.front(), csns.back()}, RecordType::Alarm, text));
  EXPECT_OK(commentAll({kEvent, events.front()}, RecordType::Event, text));
  EXPECT_OK(comment(kActive, RecordType::Alarm));
  // Serials divisible by 3 synchronise both NEs and the others just their own, so that list and
  // single runs meet.
  EXPECT_OK(serial % 3 == 0 ? synchroniseList() : synchronise(ne));

  // Only the round's own alarms are checked. The comment on kActive may be another thread's by
  // now, and this round has itself replaced it with "one".
  for (const int32_t csn : csns) {
    std::string stored;
    std::string author;
    int32_t utc = 0;
    EXPECT_OK(CAlmShortCommentMgr().getAlarmComment(csn, stored, author, utc, RecordType::Alarm));
    EXPECT_EQ(stored, text) << csn;
  }
}

}  // namespace

// A comment on many records is one transaction for each store, and a synchronisation one for each
// NE. The task deletes the alarms of unknown NEs in passing.
Subject alarms() {
  using enum Promise;
  using RecordType::Alarm;
  using RecordType::Event;
  // clang-format off
  return {stock, report, work, {
      {"CommentCurrent", AllOrNothing, [] { return comment(kActive, Alarm); }},
      {"CommentHistory", AllOrNothing, [] { return comment(kHistory, Alarm); }},
      {"CommentEvent", AllOrNothing, [] { return comment(kEvent, Event); }},
      {"CommentAlarms", ItemByItem,
       [] { return commentAll({kActive, kAcknowledged, kHistory}, Alarm); }},
      {"CommentEvents", AllOrNothing, [] { return commentAll({kEvent, kOtherEvent}, Event); }},

      {"AlarmsRaise", AllOrNothing, [] { return raise({alarmOn(".7"), finished(alarmOn(".1"))}); }},
      {"AlarmsClear", AllOrNothing, [] { return clear({kAcknowledged, kActiveOnSecond}); }},
      {"AlarmsAcknowledge", AllOrNothing, [] { return acknowledge({kActive, kCleared}); }},
      {"AlarmsArchive", AllOrNothing, [] { return current().archiveFinishedAlarms(); }},
      {"AlarmsDeleteOfNE", AllOrNothing, [] { return deleteAlarmsOf(".1"); }},
      {"AlarmsPurge", AllOrNothing, [] { return purge(*CAlarmLogMgr::instance()); }},
      {"EventsRaise", AllOrNothing, [] { return raiseEvent(".7"); }},
      {"EventsPurge", AllOrNothing, [] { return purge(*CEventLogMgr::instance()); }},

      {"SyncOneNE", AllOrNothing, [] { return synchronise(".2"); }},
      {"SyncList", ItemByItem, synchroniseList},
      {"SyncCheck", ItemByItem, checkNEs},
      {"SyncTimed", ItemByItem, [] { return synchroniser().TimeAutoSyn(); }},
      {"SyncAtStart", ItemByItem, [] { return synchroniser().SystemStartSyn(); }},
      {"SyncTask", ItemByItem, runTask, "records|.5"},
      {"SyncAttributesOfNetwork", OnlyWhenOk, [] { return SetAllNEAutoSynAttr(true, false, 2); }},
      {"SyncAttributesDelMO", AllOrNothing,
       [] { return CNEAutoSynAttrMgr::instance()->delMO(kDeletedNE); }}}};
  // clang-format on
}

}  // namespace Zovoru::test
