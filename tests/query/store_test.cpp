/*
 * Drives the stores of current alarms, logged alarms and events through their singletons, on both
 * database backends. A typical test raises records, keeps the answers, restarts the service and
 * checks that what was held in memory is also what the tables give back. Other tests look at the
 * tables directly with SQL, change them beneath the running service, or make a chosen statement
 * fail. The stores draw record numbers (CSNs) from one shared counter, so expected numbers depend
 * on the order in which a test raises alarms and events.
 */
#include <array>
#include <fstream>
#include <sstream>

#include "platform/store/alarm_log.h"
#include "platform/store/current_alarms.h"
#include "platform/store/event_log.h"
#include "platform/tables/fdn_ids.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {
namespace {

class Stores : public DatabaseTest {
 protected:
  static CurAlmMgr& current() { return *CurAlmMgr::instance(); }
  static CAlarmLogMgr& log() { return *CAlarmLogMgr::instance(); }

  // A CSN that is not held does not fail the read; it is only missing from the result. Tests
  // therefore check absence with a shorter or empty list.
  static AlmRecordList held(const CsnList& csns) {
    AlmRecordList alarms;
    FailedIds missing;
    EXPECT_OK(current().getAlarmByIndex(csns, alarms, missing));
    return alarms;
  }

  // The 0 sets no limit: tests get three matching alarms back through this helper.
  static std::deque<int32_t> currentIndex(const TargetConditionCode& condition,
                                          const SortKeys& sortKeys = {}) {
    std::deque<int32_t> index;
    EXPECT_OK(current().queryAlarmIndex(condition, sortKeys, 0, index));
    return index;
  }

  // With logOnly set, finished alarms that still stand in the current table are left out; without
  // it they count as history too.
  static std::deque<int32_t> historyIndex(bool logOnly, const SortKeys& sortKeys = {}) {
    std::deque<int32_t> index;
    CFMCounter counter("test", 0);
    EXPECT_OK(log().queryIndex(logOnly, sortKeys, {}, 0, index, counter));
    return index;
  }

  // The stores' tables go back to an earlier moment beneath the running service, as when a backup
  // is restored or a standby that missed the last writes takes over.
  static constexpr std::array kTables{"tbl_fm_counter", "tbl_cur_alm", "tbl_alm_log",
                                      "tbl_event_log"};
  // Works once per database, since the copies keep their names and are not dropped.
  static void backUpTables() {
    // Taking the element as std::string lets it be joined to the SQL with +, which two plain
    // character pointers do not allow.
    for (const std::string table : kTables) {
      sql("create table earlier_" + table + " as select * from " + table);
    }
  }
  // Only rows are replaced, so the tables keep their definitions. The service is not restarted
  // here: whatever it holds in memory is then ahead of its tables.
  static void restoreTables() {
    for (const std::string table : kTables) {
      sql("delete from " + table);
      sql("insert into " + table + " select * from earlier_" + table);
    }
  }

  // Gives one row for each table that an alarm stands in: a lost alarm gives no row, and one that
  // was copied but not removed gives two.
  static std::vector<std::string> placesOfAlarms() {
    return sql(
        "select LogId, 'current' from tbl_cur_alm union all select LogId, 'log' from tbl_alm_log "
        "order by 1");
  }
};
ON_BOTH_DATABASES(Stores);

TEST_P(Stores, EveryFieldOfARecordSurvivesARestart) {
  host.clock.zone = {-18000, 3600};
  host.inventory.oidPrefix = "oid";
  // clang-format off
  std::vector<AlmRecord_t> alarms{{
      RecordType::SynchronisedAlarm, {".1"}, 2, ".1.3", "o'告警", {4, 5}, 3, 6, 100000, 8, 9, 10,
      "%|", ".11", 12, 1, 13, 14, 0, 15, 16, 17, 18, {"note", 19, 20, 21}}};
  // clang-format on
  ASSERT_OK(current().raiseAlarms(alarms));
  // raiseAlarms completes the caller's records in place. The later comparison with the restarted
  // store relies on that, as it uses these records and not the ones first written above.
  EXPECT_EQ(alarms[0].NE.OID, "oid.1");
  // Local time is UTC plus both parts of the zone: 100000 - 18000 + 3600 = 85600.
  EXPECT_EQ(alarms[0].OccurTime, 100000 - 18000 + 3600);
  restart();
  EXPECT_THAT(held({1}), ElementsAreArray(alarms));
  ASSERT_OK(CFdnManager::instance()->refresh());
  // The link's FDN is kept as an id, so the text has to be found again through the id table after
  // the restart.
  EXPECT_EQ(CFdnManager::instance()->GetStrFdn(alarms[0].LinkFDNId), ".11");
}

TEST_P(Stores, ARaisedRecordWithTextThatIsNotUtf8CostsTheBatchNothing) {
  AlmRecord_t latin1 = alarmOn(".1");
  latin1.MoName = "Caf\xe9 port 2";
  // The explicit length keeps the NUL as the third character; without it the string would end
  // after ".1".
  latin1.LinkFDN = std::string(".1\0", 3);
  std::vector<AlmRecord_t> alarms{alarmOn(".1", 2), latin1};
  std::vector<AlmRecord_t> events{latin1, alarmOn(".1", 3)};
  // Drops earlier traces, so that the two expected below can only come from the two raise calls.
  host.traces.take();
  ASSERT_OK(current().raiseAlarms(alarms));
  ASSERT_OK(CEventLogMgr::instance()->raiseEvents(events));
  EXPECT_THAT(host.traces.take(), ElementsAre(HasSubstr("not UTF-8"), HasSubstr("not UTF-8")));
  // In a descriptive text the stray byte becomes one U+FFFD, and which byte it was is lost.
  EXPECT_EQ(alarms[1].MoName, "Caf\uFFFD port 2");
  EXPECT_EQ(events[0].LinkFDN, ".1\uFFFF00");
  restart();
  EXPECT_THAT(held({1, 2}), ElementsAreArray(alarms));
  // Events have CSNs 3 and 4, since the two alarms of the earlier call took 1 and 2.
  EXPECT_THAT(sql("select LogId, MoName, LinkFDN from tbl_event_log order by LogId"),
              ElementsAre("3|Caf\uFFFD port 2|.1\uFFFF00", "4||"));
}

// Names that identify an NE must stay distinct, so an invalid byte is stored as U+FFFF and its two
// hex digits. Replacing it by U+FFFD, as in descriptive text, would make these three NEs one.
TEST_P(Stores, NEsWhoseNamesAreNotUtf8StayApart) {
  host.inventory.oidPrefix = "oid";
  std::vector<AlmRecord_t> alarms{alarmOn(".Caf\xe9", 1), alarmOn(".Caf\xe8", 2),
                                  alarmOn(".Caf\uFFFD", 3)};
  alarms[0].FDN = ".Caf\xe9.port=\xe9";
  ASSERT_OK(current().raiseAlarms(alarms));
  restart();
  EXPECT_THAT(sql("select NEOid, NEFDN, FDN from tbl_cur_alm order by LogId"),
              ElementsAre("oid.Caf\uFFFFE9|.Caf\uFFFFE9|.Caf\uFFFFE9.port=\uFFFFE9",
                          "oid.Caf\uFFFFE8|.Caf\uFFFFE8|.Caf\uFFFFE8",
                          "oid.Caf\uFFFD|.Caf\uFFFD|.Caf\uFFFD"));
  // The records that raiseAlarms completed already carry the stored spelling, so they match what
  // is read after the restart.
  EXPECT_THAT(held({1, 2, 3}), ElementsAreArray(alarms));
  std::set<std::string> nes;
  ASSERT_OK(current().getAllNEInAlmList(nes));
  EXPECT_THAT(nes, SizeIs(3));

  // By the inventory's name or by the stored one, a delete takes one NE's alarms.
  for (const char* ne : {".Caf\xe9", "oid.Caf\uFFFFE8"}) {
    bool deletedAny = false;
    EXPECT_OK(current().delNEAlarms(ne, deletedAny));
    EXPECT_TRUE(deletedAny);
  }
  restart();
  // The third NE has a real U+FFFD in its name and must not be hit by a delete for either of the
  // others.
  EXPECT_THAT(sql("select LogId, NEOid from tbl_cur_alm"), ElementsAre("3|oid.Caf\uFFFD"));
}

TEST_P(Stores, AnFDNOfAnyLengthHasOneIdAlsoInATableOfTheEarlierForm) {
  // Text that does not compress, since PostgreSQL compresses what it puts into an index.
  std::string longFdn = ".1.";
  // Three characters plus 3000 letters give 3003, more than the roughly 2700 bytes that a
  // PostgreSQL B-tree index entry can hold. Unsigned arithmetic wraps, so the sequence is the same
  // in each run.
  for (uint32_t seed = 1; longFdn.size() < 3003; seed = seed * 1103515245 + 12345) {
    longFdn += static_cast<char>('a' + seed % 26);
  }
  for (const bool earlierForm : {false, true}) {
    SCOPED_TRACE(earlierForm ? "earlier form" : "current form");
    if (earlierForm) {
      sql("drop table tbl_fdn");
      sql(GetParam() == Backend::SQLite
              ? "create table tbl_fdn (Id integer primary key, FDN text not null unique) strict"
              : "create table tbl_fdn (Id integer primary key, FDN text collate \"C\" not null "
                "unique)");
      // With ".1" already at id 1, the long texts must get 2 and 3, just as in the first pass.
      sql("insert into tbl_fdn values (1, '.1')");
      // Makes the service start on the table of the earlier form instead of going on with what it
      // knew from the first pass.
      restart();
    }
    AlmRecord_t alarm = alarmOn(".1");
    alarm.FDN = longFdn;
    AlmRecord_t other = alarm;
    // The two texts differ only in their last character, so an id chosen by a prefix would wrongly
    // join them.
    other.FDN += 'y';
    std::vector<AlmRecord_t> alarms{alarm, other, alarm};
    ASSERT_OK(current().raiseAlarms(alarms));
    restart();
    int32_t id = 0;
    ASSERT_OK(CFdnManager::instance()->GetFdnId(longFdn, id));
    EXPECT_EQ(id, alarms[0].FDNId);
    EXPECT_EQ(id, alarms[2].FDNId);
    EXPECT_NE(id, alarms[1].FDNId);
    // Three alarms give only two long rows, because the first and the third share an FDN.
    EXPECT_THAT(sql("select Id, length(FDN) from tbl_fdn order by Id"),
                ElementsAre("1|2", "2|3003", "3|3004"));
  }
}

TEST_P(Stores, AlarmIsInExactlyOneTableWhereverTheMoveFails) {
  raiseAlarms({alarmOn(".1")});
  // The record carries just its CSN and the finished marks; the store finds the rest by the CSN.
  const AlmRecordPtrList done{makeRecordPtr(finished({.LogId = 1}))};
  FailedIds failures;
  // With the clearing stored, only the acknowledgement is lacking, so storing that is what moves
  // the alarm to the log.
  ASSERT_OK(current().storeCleared(done, failures));
  // Fails the first statement of the move, then the second, and so on. The loop ends when nth
  // exceeds the number of statements used, since then no fault is met and the call succeeds.
  for (int nth = 1;; ++nth) {
    std::optional<FailingStatement> fault(nth);
    if (current().storeAcknowledged(done, failures) == Result::Ok) break;
    // The fault has to be lifted before the checks, which run statements of their own.
    fault.reset();
    EXPECT_THAT(placesOfAlarms(), ElementsAre("1|current"));
    // Memory must not be ahead of the table: the alarm is still unacknowledged after the failed
    // move.
    ASSERT_THAT(held({1}), ElementsAre(testing::Field(&AlmRecord_t::IsConfirmed, 0)));
  }
  EXPECT_THAT(placesOfAlarms(), ElementsAre("1|log"));
  EXPECT_THAT(held({1}), IsEmpty());
  EXPECT_EQ(current().storeCleared(done, failures), Result::RecordNotHeld);
}

TEST_P(Stores, StaleCopyUndoesNoClearing) {
  raiseAlarms({alarmOn(".1")});
  // Taken before the clearing, so this copy still says that the alarm is not cleared.
  const AlmRecordPtr stale = makeRecordPtr(held({1}).front());
  FailedIds failures;
  ASSERT_OK(current().storeCleared({makeRecordPtr({.IsCleared = 1, .LogId = 1})}, failures));
  stale->IsConfirmed = 1;
  ASSERT_OK(current().storeAcknowledged({stale}, failures));
  // Only an alarm that is both cleared and acknowledged goes to the log. Had the stale copy
  // overwritten the clearing, it would still be in the current table.
  EXPECT_THAT(placesOfAlarms(), ElementsAre("1|log"));
}

TEST_P(Stores, CsnsAreSharedWithEventsAndNeverReused) {
  EXPECT_THAT(raiseEvents({alarmOn(".1")}), ElementsAre(1));
  EXPECT_THAT(raiseAlarms({finished(alarmOn(".1"))}), ElementsAre(2));
  int64_t deleted = 0;
  // The bound is exclusive: a record made at kStart stays here and goes with kStart + 1.
  ASSERT_OK(log().deleteRecordsBefore(TestClock::kStart, deleted));
  EXPECT_EQ(deleted, 0);
  ASSERT_OK(log().deleteRecordsBefore(TestClock::kStart + 1, deleted));
  EXPECT_EQ(deleted, 1);
  restart();
  // The alarm with CSN 2 is gone from the log, yet 3 follows: the next number comes from a stored
  // counter and not from the highest row left.
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(3));
}

TEST_P(Stores, TablesThatWentBackBeneathTheStoreGiveNoCsnTwiceAndNoFalseSuccess) {
  // Keeps the finished alarm 4 in the current table, so that there is something to archive after
  // the tables went back.
  changeSettings([](Settings& changed) { changed.archiveAlarmsAtOnce = false; });
  raiseAlarms({alarmOn(".1")});
  backUpTables();
  ASSERT_THAT(raiseAlarms({alarmOn(".1", 2), alarmOn(".1", 3), alarmOn(".1", 4)}),
              ElementsAre(2, 3, 4));
  finishAlarms({4});
  restoreTables();

  // The restored counter stands where it was after alarm 1 and would give 2 again. The running
  // service has already given 4, so it goes on with 5.
  EXPECT_THAT(raiseAlarms({alarmOn(".2")}), ElementsAre(5));
  EXPECT_THAT(raiseEvents({alarmOn(".2")}), ElementsAre(6));
  // Alarm 2 has no row any more but is still answered from memory until a write finds the row
  // missing.
  EXPECT_THAT(held({2, 5}), ElementsAre(testing::Field(&AlmRecord_t::NE, NEInfo_t{".1", ".1"}),
                                        testing::Field(&AlmRecord_t::NE, NEInfo_t{".2", ".2"})));
  FailedIds failures;
  // Alarm 1 has a row and alarm 2 has none, so part of the call succeeds.
  EXPECT_EQ(
      current().storeCleared(
          {makeRecordPtr(finished({.LogId = 1})), makeRecordPtr(finished({.LogId = 2}))}, failures),
      Result::Partial);
  EXPECT_EQ(current().storeAcknowledged({makeRecordPtr(finished({.LogId = 3}))}, failures),
            Result::RecordNotHeld);
  EXPECT_EQ(current().archiveFinishedAlarms(), Result::RecordNotHeld);
  // The list gathers over both store calls. Alarm 4 is not in it, because archiving takes no list
  // and reports by its result alone.
  EXPECT_THAT(failures, ElementsAre(Pair(Result::RecordNotHeld, ElementsAre(2, 3))));
  EXPECT_THAT(placesOfAlarms(), ElementsAre("1|current", "5|current"));

  // After these answers, memory must hold just what a fresh start reads from the tables.
  const AlmRecordList running = held(csnRange(1, 6));
  restart();
  EXPECT_THAT(held(csnRange(1, 6)), ElementsAreArray(running));
}

TEST_P(Stores, FinishedAlarmsThatStayAreHistoryUntilAndAfterTheyAreArchived) {
  // Raised while archiving at once is in force, so it goes straight to the log; alarm 2, finished
  // after the change, stays in the current table.
  raiseAlarms({finished(alarmOn(".1", 1, 2))});
  changeSettings([](Settings& changed) { changed.archiveAlarmsAtOnce = false; });
  raiseAlarms({alarmOn(".1", 2, 1), alarmOn(".1", 3)});
  finishAlarms({2});
  EXPECT_THAT(currentIndex({}), ElementsAre(3));
  // Levels sort upwards across both tables: alarm 2 has level 1 and alarm 1 has level 2.
  EXPECT_THAT(historyIndex(false, {{SortField::Level}}), ElementsAre(2, 1));
  EXPECT_THAT(historyIndex(true), ElementsAre(1));
  ASSERT_OK(current().archiveFinishedAlarms());
  EXPECT_THAT(placesOfAlarms(), ElementsAre("1|log", "2|log", "3|current"));
}

TEST_P(Stores, ReadByCsnKeepsTheOrderAskedWithOneStatementForAnyLength) {
  raiseAlarms(std::vector(3, finished(alarmOn(".1"))));
  // These are more numbers than the 65535 parameters that one PostgreSQL statement can bind, so
  // binding them one by one would need several statements.
  CsnList csns = csnRange(100, 70000);
  // A CSN asked for twice comes back twice, in the order asked.
  csns.insert(csns.end(), {3, 1, 3});
  AlmRecordList records;
  FailedIds failures;
  const StatementCount statements;
  ASSERT_OK(log().queryByIndex(AlarmLogRead::History, csns, records, failures));
  EXPECT_EQ(statements.seen(), 1);
  EXPECT_THAT(csnsOf(records), ElementsAre(3, 1, 3));
  EXPECT_TRUE(failures == FailedIds({{Result::RecordNotHeld, csnRange(100, 70000)}}));
}

TEST_P(Stores, ConditionsSelectByTypedFieldsAndTiesGoByCsn) {
  host.clock.zone = {3600, 0};
  std::vector alarms{alarmOn(".1", 1, 2), alarmOn(".1'", 2, 1), alarmOn(".2", 2, 2)};
  // "100%" must find only this text and "Down" only the next one: the percent sign is matched as
  // itself and not as a wildcard, and case counts.
  alarms[0].MoName = "100% down";
  alarms[1].ExtendInfo = "100 Down";
  alarms[1].IsConfirmed = 1;
  alarms[2].AlarmInfo.NEType = 8;
  alarms[2].Type = 4;
  alarms[2].OccurUtc = 500;
  raiseAlarms(alarms);

  using Condition = TargetConditionCode;
  const std::pair<void (*)(Condition&), std::deque<int32_t>> cases[] = {
      {[](Condition& c) {
         // Quotes are part of the names. The last entry is compared as a name and matches no NE,
         // so it adds nothing to the result.
         c.NEs = {".1'", ".2", "' or 1=1 --"};
       },
       {2, 3}},
      {[](Condition& c) {
         // The alarms are of kinds {7, 1}, {7, 2} and {8, 2}. A record need match only one of the
         // listed kinds, and kAny leaves that half open.
         c.AlarmKinds = {{7, 1}, {8, kAny}};
       },
       {1, 3}},
      {[](Condition& c) {
         c.AlarmKinds = {{kAny, 2}};
       },
       {2, 3}},
      {[](Condition& c) {
         c.AlarmKinds = {{7, 1}, {kAny, kAny}};
       },
       {1, 2, 3}},
      {[](Condition& c) {
         // Different fields must match together: level 2 gives alarms 1 and 3, and the types then
         // drop 3, which has type 4.
         c.Levels = {2}, c.Types = {1, 2};
       },
       {1}},
      {[](Condition& c) {
         c.States = {AlarmState::Acknowledged, AlarmState::Cleared};
       },
       {2}},
      {[](Condition& c) {
         // Both ends of a time range belong to it.
         c.Time = {TimeType::Utc, 500, 500};
       },
       {3}},
      {[](Condition& c) {
         // With the zone of 3600 seconds, UTC 500 is 4100 in local time, just on the upper end.
         c.Time = {TimeType::ServerLocal, 4000, 4100};
       },
       {3}},
      {[](Condition& c) { c.Text = "100%"; }, {1}},
      {[](Condition& c) { c.Text = "Down"; }, {2}},
  };
  for (const auto& [fill, expected] : cases) {
    Condition condition;
    fill(condition);
    EXPECT_EQ(currentIndex(condition), expected) << condition.getSqlCond("t", 1).text();
  }
  // Sorted downwards by level, alarms 1 and 3 tie at 2 and stay in CSN order, before alarm 2 with
  // level 1.
  EXPECT_THAT(currentIndex({}, {{SortField::Level, true}}), ElementsAre(1, 3, 2));

  AlmRecordPtrList first;
  ASSERT_OK(current().queryAlarm({}, {{SortField::OccurTime}}, 1, first));
  ASSERT_THAT(first, SizeIs(1));
  // The limit applies after sorting: alarm 3, which occurred at 500, is the earliest although it
  // was raised last.
  EXPECT_EQ(first.front()->LogId, 3);
}

TEST_P(Stores, ExportWritesTheWholeFileOrLeavesTheOldOne) {
  std::vector alarms(3, finished(alarmOn(".1")));
  alarms[1].MoName = "a \"b\", c";
  raiseAlarms(alarms);
  const TemporaryDirectory directory;
  const std::string path = directory.path() / "history.csv";
  int32_t written = 0;
  const auto exportTo = [&](const std::string& to) {
    // The two ones are start and count. The start counts from zero, so the export holds the second
    // record, with CSN 2.
    return log().queryHisAlmToFile(kAlice, {}, 1, 1, to, written, {}, 0);
  };
  ASSERT_OK(exportTo(path));
  EXPECT_EQ(written, 1);
  // The path leads through a regular file, so no file can be created there.
  EXPECT_EQ(exportTo(path + "/below"), Result::Fail);
  // Breaks the statement that reads the records, when the export has already begun.
  const FailingStatement recordRead("ExtendInfo");
  EXPECT_EQ(exportTo(path), Result::SelectFailed);

  std::ostringstream content;
  content << std::ifstream(path).rdbuf();
  // The earlier export is still whole. A quote inside a field is doubled, and the empty last part
  // follows the final line break.
  EXPECT_THAT(ZeltUtils::split(content.str(), '\n'),
              ElementsAre(HasSubstr("CSN,NE"), HasSubstr(R"(2,".1",7,".1","a ""b"", c",7,1)"), ""));
}

}  // namespace
}  // namespace Zovoru::test
