/*
 * Tests the query windows of the service. Opening one builds an index of matching CSNs; a page
 * read loads the records of a stretch of it, drops entries that have vanished or no longer match,
 * and fills up from behind. A window is known by session and number together. Statement hooks run
 * a second action in the middle of an open or a deletion, which fixes the order in which two
 * clients meet, and counters of buffers and CSNs show whether a close gave back what its open
 * took. Cleaning a session also ends its batch operations.
 */
#include <functional>
#include <latch>
#include <thread>

#include "fm/batch_operation_buffers.h"
#include "platform/store/alarm_log.h"
#include "platform/store/current_alarms.h"
#include "tests/query/query_fixture.h"

namespace Zovoru::test {
namespace {

class QuerySession : public QueryServiceTest {
 protected:
  // Opening a window that already has a query replaces that query; several tests reuse window 1
  // this way.
  int32_t open(const TargetConditionCode& condition, char window = 1,
               uint32_t session = kAlice.SessionID) {
    return task().QueryAlm(condition, session, window, {}, 0, opened);
  }

  int32_t open(char logType, char window = 1, uint32_t session = kAlice.SessionID) {
    return open(TargetConditionCode(logType), window, session);
  }

  int32_t readPage(int32_t start, int32_t count, int32_t userType = 0, char window = 1) {
    return task().Query(start, count, kAlice.SessionID, window, page, info, userType);
  }

  // Overwrites info, so a test has to check the info of a page before it calls this.
  bool isOpen(char window, uint32_t session = kAlice.SessionID) {
    return task().QueryBufferInfo(session, window, info) == Result::Ok;
  }

  int32_t opened = 0;
  AlmRecordList page;
  BufferInfo_t info;
};
ON_BOTH_DATABASES(QuerySession);

TEST_P(QuerySession, PageIsRefilledFromBehindWhenAlarmsVanish) {
  raiseCurrent(10);
  ASSERT_OK(open(LogCategory::CurrentAlarms));
  EXPECT_EQ(opened, 10);
  finishAlarms({3, 5, 6});

  // Position 1 is CSN 2. The first pass takes 2 to 5 and loses 3 and 5, the next takes 6 and 7 and
  // loses 6, the last adds 8. Three of ten entries are gone, so lMaxCount is 7, and lStart 4 is
  // the position of the page's last row.
  ASSERT_OK(readPage(1, 4));
  EXPECT_THAT(csnsOf(page), ElementsAre(2, 4, 7, 8));
  EXPECT_EQ(info.lMaxCount, 7);
  EXPECT_EQ(info.lStart, 4);

  int32_t location = 0;
  // The index is now 1, 2, 4, 7, 8, 9, 10, so CSN 9 has moved up to position 5.
  ASSERT_OK(task().GetLocationByCsn(kAlice.SessionID, 1, 9, location));
  EXPECT_EQ(location, 5);
  EXPECT_EQ(task().GetLocationByCsn(kAlice.SessionID, 1, 3, location), Result::Fail);

  // A negative start counts as 0, and a page beyond the end is empty but no error. With INT32_MAX
  // on either side, start + count would overflow 32 bits.
  const std::tuple<int32_t, int32_t, CsnList> edges[] = {
      {-5, 2, {1, 2}}, {5, INT32_MAX, {9, 10}}, {INT32_MAX, 5, {}}, {0, 0, {}}, {3, -2, {}}};
  for (const auto& [start, count, expected] : edges) {
    EXPECT_OK(readPage(start, count));
    EXPECT_EQ(csnsOf(page), expected) << start << ", " << count;
    CsnList csns{99};
    EXPECT_OK(task().QueryCsns(start, count, kAlice.SessionID, 1, csns, info));
    EXPECT_EQ(csns, expected) << start << ", " << count;
  }
}

TEST_P(QuerySession, OnlyAPatientUserGetsMoreThanThreePasses) {
  raiseHistory(20);
  ASSERT_OK(open(LogCategory::HistoryAlarms));
  // The rows go without the service being told, so the open index still lists them.
  sql("delete from tbl_alm_log where LogId between 2 and 17");
  // The first pass reads 1 and 2, the second 3, the third 4. The page comes back short with an
  // error, yet the three dead entries have left the index, 20 - 3 = 17, so a retry starts further
  // on. The patient user goes on until 18 fills the page.
  EXPECT_EQ(readPage(0, 2), Result::BufferChangedTooMuch);
  EXPECT_THAT(csnsOf(page), ElementsAre(1));
  EXPECT_EQ(info.lMaxCount, 17);
  EXPECT_OK(readPage(0, 2, kPatientUser));
  EXPECT_THAT(csnsOf(page), ElementsAre(1, 18));
}

TEST_P(QuerySession, HiddenEventsAndAlarmsInAnotherStateLeaveTheIndex) {
  std::vector events(3, alarmOn(".1"));
  // Sub-types 2 and 9 are hidden, which leaves the middle event to be shown.
  events[0].EventSubType = 2;
  events[2].EventSubType = 9;
  raiseEvents(events);
  ASSERT_OK(open(LogCategory::Events));
  ASSERT_OK(readPage(0, 10));
  EXPECT_THAT(csnsOf(page), ElementsAre(2));

  // These get CSNs 4 and 5, as the events took 1 to 3. Once 4 is cleared it no longer has the
  // state that the query asks for, and the next read drops it.
  raiseCurrent(2);
  TargetConditionCode active(LogCategory::CurrentAlarms);
  active.States = {AlarmState::Active};
  ASSERT_OK(open(active));
  FailedIds failures;
  ASSERT_OK(CurAlmMgr::instance()->storeCleared({makeRecordPtr(finished({.LogId = 4}))}, failures));
  ASSERT_OK(readPage(0, 10));
  EXPECT_THAT(csnsOf(page), ElementsAre(5));
  EXPECT_EQ(info.lMaxCount, 1);
}

TEST_P(QuerySession, OutageIsReportedAndErasesNothing) {
  raiseHistory(3);
  ASSERT_OK(open(LogCategory::HistoryAlarms));
  {
    const DatabaseOutage outage;
    // Records that cannot be loaded must not be taken for vanished ones: dropping them here would
    // leave the read after the outage with an empty index.
    EXPECT_EQ(readPage(0, 3), Result::NoConnection);
    EXPECT_EQ(open(LogCategory::CurrentAlarms, 2), Result::NoConnection);
    EXPECT_FALSE(isOpen(2));
  }
  ASSERT_OK(readPage(0, 3));
  EXPECT_THAT(page, SizeIs(3));
}

TEST_P(QuerySession, HistoryWaitsForADeletionAndTheLogItselfDoesNot) {
  raiseHistory(1);
  ASSERT_OK(open(LogCategory::HistoryAlarms, 1));
  ASSERT_OK(open(QueryLogType::AlarmLogOnly, 2));
  // The hook runs while the deletion is under way, just before its statement. History is refused
  // then, to an open window and to a new one, while the window on the log alone still gets its
  // page.
  const BeforeStatement deleting("delete from tbl_alm_log", 1, [&] {
    EXPECT_EQ(readPage(0, 1, 0, 1), Result::LogBeingDeleted);
    EXPECT_EQ(open(LogCategory::HistoryAlarms, 3), Result::LogBeingDeleted);
    EXPECT_OK(readPage(0, 1, 0, 2));
  });
  int64_t deleted = 0;
  ASSERT_OK(CAlarmLogMgr::instance()->deleteRecordsBefore(0, deleted));
  // Without this check the test would pass even if the hook had not run and its expectations had
  // gone unevaluated.
  EXPECT_TRUE(deleting.happened());
  EXPECT_OK(readPage(0, 1));
}

TEST_P(QuerySession, RangesSelectAndExcludeInTheirOrder) {
  raiseCurrent(9);
  ASSERT_OK(open(LogCategory::CurrentAlarms));
  const struct {
    // A range is a kind and two CSNs: kind 0 selects, kind 1 excludes. -1 leaves its side open,
    // and 7 to 5 is read as 5 to 7. In the third case 2 is kept out of 1 to 3 but comes in with 2
    // to 4, and 3 appears twice, as duplicates stay.
    std::list<QueryRange_t> ranges;
    // One bound that is not in the index, here 10, fails the whole call and empties the output,
    // even what 1 to 3 had selected before it. Kind 2 selects nothing, but its bounds are checked
    // all the same.
    CsnList expected;
    int32_t result = Result::Ok;
  } cases[] = {
      {{{0, -1, -1}, {1, 5, 7}}, {1, 2, 3, 4, 8, 9}},
      {{{0, 7, 5}, {0, -1, 1}, {0, 9, -1}}, {5, 6, 7, 1, 9}},
      {{{1, 2, 2}, {0, 1, 3}, {0, 2, 4}}, {1, 3, 2, 3, 4}},
      {{{2, 1, 3}}, {}},
      {{{0, 1, 3}, {0, 1, 10}}, {}, Result::RangeNotInBuffer},
      {{{2, 10, 1}}, {}, Result::RangeNotInBuffer},
  };
  for (const auto& [ranges, expected, result] : cases) {
    CsnList csns{99};
    EXPECT_EQ(task().GetBatchOperationAlarmsCsn(kAlice, 1, ranges, csns), result);
    EXPECT_EQ(csns, expected);
  }
}

TEST_P(QuerySession, LimitsRefuseANewQueryAndTheWindowLosesItsOldOne) {
  raiseCurrent(2);
  for (char window = 1; window <= 96; ++window) ASSERT_OK(open(LogCategory::CurrentAlarms, window));
  EXPECT_EQ(open(LogCategory::CurrentAlarms, 97), Result::TooManyQueries);
  // Window 96 gives up its own query first, so a replacement fits even when all 96 places are
  // taken. The invalid log type on the next line also costs window 95 its old query.
  EXPECT_OK(open(LogCategory::Events, 96));
  EXPECT_EQ(open(4, 95), Result::InvalidInput);
  {
    // Counts as CSNs held elsewhere until the block ends. Once window 94 has given up its two,
    // windows 1 to 93 hold 2 * 93 and the limit is reached exactly, so its new query is refused.
    // Window 93 then gives up two and may take two again.
    const CFMCounter others(kQueryCsnCounter, CAlmQueryTask::kMaxCsns - int64_t{2} * 93);
    EXPECT_EQ(open(LogCategory::CurrentAlarms, 94), Result::TooManyQueries);
    EXPECT_FALSE(isOpen(94));
    EXPECT_OK(open(LogCategory::CurrentAlarms, 93));
  }
  // The event query in window 96 stays open but holds no CSNs, as no event was raised.
  task().CloseSomeQuery(LogCategory::CurrentAlarms);
  EXPECT_EQ(CFMCounter::getTotalCount(kQueryCsnCounter), 0);
  EXPECT_OK(task().CloseQuery(kAlice.SessionID, 96));
  EXPECT_EQ(task().CloseQuery(kAlice.SessionID, 96), Result::NoSuchQuery);
  EXPECT_EQ(CFMCounter::getTotalCount(kQueryBufferCounter), 0);
}

TEST_P(QuerySession, OfTwoSimultaneousOpeningsOfAWindowOneRemains) {
  // The inner open finishes while the outer one is still building its index for the same window.
  // Both report Ok, and the count of one shows that the buffer that lost was released.
  const BeforeStatement building("select LogId", 1, [&] { EXPECT_OK(open(LogCategory::Events)); });
  ASSERT_OK(open(LogCategory::CurrentAlarms));
  EXPECT_EQ(CFMCounter::getTotalCount(kQueryBufferCounter), 1);
}

TEST_P(QuerySession, ACloseDuringAnOpenIsNeverUndone) {
  raiseCurrent(3);
  const AlmQueryProcess& service = *AlmQueryProcess::instance();
  const auto clean = [&](uint32_t session) {
    service.processMessage(std::make_shared<SessionCleanMessage>(session));
  };
  const struct {
    const char* closing;
    std::function<void()> close;
    int32_t result;
    bool windowOpen, otherWindowOpen;
  } cases[] = {
      {"the window", [&] { EXPECT_OK(task().CloseQuery(kAlice.SessionID, 1)); }, Result::Cancelled,
       false, true},
      {"another window", [&] { EXPECT_OK(task().CloseQuery(kAlice.SessionID, 2)); }, Result::Ok,
       true, false},
      {"the session", [&] { clean(kAlice.SessionID); }, Result::Cancelled, false, false},
      {"another session", [&] { clean(kBob.SessionID); }, Result::Ok, true, true},
      {"the service", [&] { EXPECT_EQ(service.finalize(), 0); }, Result::Cancelled, false, false},
      {"the log type", [&] { task().CloseSomeQuery(LogCategory::CurrentAlarms); },
       Result::Cancelled, false, true},
  };
  for (const auto& [closing, close, result, windowOpen, otherWindowOpen] : cases) {
    // Windows left open by the case before would spoil the counts.
    task().CloseAllQueryTask();
    ASSERT_OK(open(LogCategory::Events, 2));
    {
      // The close comes from another client, while this one waits in its index query.
      const BeforeStatement building("select LogId", 1, [&] { std::jthread(close).join(); });
      EXPECT_EQ(open(LogCategory::CurrentAlarms, 1), result) << closing;
      EXPECT_TRUE(building.happened());
    }
    EXPECT_EQ(isOpen(1), windowOpen) << closing;
    EXPECT_EQ(isOpen(2), otherWindowOpen) << closing;
    // The two flags add up to the number of buffers that should be left; a cancelled open has to
    // release its own.
    EXPECT_EQ(CFMCounter::getTotalCount(kQueryBufferCounter), windowOpen + otherWindowOpen)
        << closing;
  }
  // A window that its open has not yet given back is closed only once.
  const BeforeStatement building("select LogId", 1, [&] {
    std::jthread([&] {
      EXPECT_OK(task().CloseQuery(kAlice.SessionID, 1));
      EXPECT_EQ(task().CloseQuery(kAlice.SessionID, 1), Result::NoSuchQuery);
    }).join();
  });
  EXPECT_EQ(open(LogCategory::CurrentAlarms, 1), Result::Cancelled);
}

TEST_P(QuerySession, ClientsThatKeepPagingDoNotStarveOpeningAndClosing) {
  raiseCurrent(200);
  ASSERT_OK(open(LogCategory::CurrentAlarms));
  // Six readers without a pause: with a lock that prefers readers, the opens and closes below
  // could wait forever.
  constexpr int kClients = 6;
  std::latch paging(kClients);
  // Declared after the latch, so that the threads are stopped and joined before the latch they
  // refer to is destroyed.
  std::vector<std::jthread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&](const std::stop_token& stop) {
      // Each thread has its own outputs, because the fixture's page and info would be written by
      // all of them at once.
      AlmRecordList records;
      BufferInfo_t state;
      paging.count_down();
      while (!stop.stop_requested()) {
        EXPECT_OK(task().Query(0, 200, kAlice.SessionID, 1, records, state, 0));
      }
    });
  }
  paging.wait();
  for (int i = 0; i < 20; ++i) {
    EXPECT_OK(open(LogCategory::CurrentAlarms, 2));
    EXPECT_OK(task().CloseQuery(kAlice.SessionID, 2));
  }
}

TEST_P(QuerySession, WindowWithoutAQueryIsRefusedAndItsOutputsStayAsTheyWere) {
  raiseCurrent(1);
  // Bob's query has the same window number, which must not make it Alice's.
  ASSERT_OK(open(LogCategory::CurrentAlarms, 1, kBob.SessionID));
  page = {{.LogId = 99}};
  info = {7, 8};
  EXPECT_EQ(readPage(0, 1), Result::NoSuchQuery);
  CsnList csns{99};
  int32_t location = 99;
  EXPECT_EQ(task().QueryCsns(0, 1, kAlice.SessionID, 1, csns, info), Result::NoSuchQuery);
  EXPECT_EQ(task().GetLocationByCsn(kAlice.SessionID, 1, 1, location), Result::NoSuchQuery);
  EXPECT_EQ(task().GetBatchOperationAlarmsCsn(kAlice, 1, {{}}, csns), Result::NoSuchQuery);
  EXPECT_THAT(csnsOf(page), ElementsAre(99));
  EXPECT_EQ(std::pair(info.lMaxCount, info.lStart), std::pair(7, 8));
  EXPECT_THAT(csns, ElementsAre(99));
  EXPECT_EQ(location, 99);

  // A client without queries is still reported as gone.
  EXPECT_OK(task().CloseClientQuery(kAlice.SessionID));
  EXPECT_THAT(host.events.clientsGone.take(), ElementsAre(kAlice.SessionID));
  EXPECT_TRUE(isOpen(1, kBob.SessionID));
}

TEST_P(QuerySession, SessionCleanReleasesAndAuditsWhatThatSessionHeld) {
  const AlmQueryProcess& service = *AlmQueryProcess::instance();
  for (const ClientOPInfo_t& client : {kAlice, kBob}) {
    ASSERT_OK(open(LogCategory::CurrentAlarms, 1, client.SessionID));
    ASSERT_OK(CTCBuffMgr::Instance()->InitOperateBuff(client, csnRange(1, 450), 3, 1, "task"));
  }
  // Alice gets two chunks and reports one of them, of which 10 alarms failed.
  CsnList chunks;
  ASSERT_OK(CTCBuffMgr::Instance()->BuffMgr(0, kAlice.SessionID, chunks, "task"));
  ASSERT_OK(
      CTCBuffMgr::Instance()->SetOperateRst(0, kAlice.SessionID, Result::Partial, {}, 190, "task"));
  ASSERT_OK(CTCBuffMgr::Instance()->BuffMgr(1, kAlice.SessionID, chunks, "task"));
  // Neither a message of the right type but the base class nor a null pointer has an effect:
  // Alice's clean is the one reported below.
  service.processMessage(std::make_shared<ZeltFWMsg::Message>(SessionCleanMessage::kType));
  service.processMessage(nullptr);
  service.processMessage(std::make_shared<SessionCleanMessage>(kAlice.SessionID));

  EXPECT_FALSE(isOpen(1));
  EXPECT_TRUE(isOpen(1, kBob.SessionID));
  EXPECT_THAT(host.events.clientsGone.take(), ElementsAre(kAlice.SessionID));
  const auto audited = host.audit.records.take();
  ASSERT_THAT(audited, SizeIs(1));
  EXPECT_EQ(audited[0].Info.Token, kAlice.Token);
  // Handled is the two chunks fetched, 2 * 200. Failed is the 10 of the reported chunk plus the
  // 200 of the one without a report.
  EXPECT_EQ(std::tuple(audited[0].Result, audited[0].Total, audited[0].Handled, audited[0].Failed),
            std::tuple(Result::Partial, 450U, 400U, 210U));

  EXPECT_EQ(service.finalize(), 0);
  EXPECT_FALSE(isOpen(1, kBob.SessionID));

  // Deleting the instance also resets the global task pointer. From here on service refers to a
  // destroyed object, so the test has to call instance() anew.
  delete AlmQueryProcess::instance();
  EXPECT_EQ(g_AlarmQueryTask, nullptr);
  // This instance has not been initialized, yet it accepts a clean and a finalize. Bob's operation
  // outlived his closed query and is audited once over all these steps.
  AlmQueryProcess::instance()->processMessage(
      std::make_shared<SessionCleanMessage>(kBob.SessionID));
  EXPECT_EQ(AlmQueryProcess::instance()->finalize(), 0);
  EXPECT_THAT(host.audit.records.take(), SizeIs(1));
}

TEST(QueryBufferData, DropsTheCsnsOfGivenRecords) {
  AlarmQueryBufferImpl data;
  data.m_index = {5, 4, 3, 2};
  // Records are matched by LogId. 9 is not in the index and is passed over, and the remaining
  // entries keep their order.
  data.delRecords(AlmRecordList{{.LogId = 4}, {.LogId = 9}});
  data.delRecords(AlmRecordPtrList{makeRecordPtr({.LogId = 2})});
  EXPECT_THAT(data.m_index, ElementsAre(5, 3));
}

}  // namespace
}  // namespace Zovoru::test
