/*
 * Tests three ways to reach alarm records without a query window: lookup by CSN, alarm lists read
 * in pages through a handle, and iterators that walk a given list of CSNs. Lists and iterators are
 * made first, then read with the handle, or the number and stamp, that making them returned, and
 * are ended or left to expire after an hour without use. Their places are limited, so the tests
 * fill them all and move the host's clock to see them come free.
 */
#include "fm/alarm_list_buffers.h"
#include "fm/csn_iterators.h"
#include "tests/query/query_fixture.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

// CSN 1 is a history alarm, 2 a current alarm and 3 an event.
class Lookup : public QueryServiceTest {
 protected:
  // CSNs are given out in the order of these calls, so swapping them breaks the numbers that the
  // tests expect.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(QueryServiceTest::SetUp());
    raiseHistory(1);
    raiseCurrent(1);
    raiseEvents({alarmOn(".1")});
  }

  const CsnList all{1, 2, 3, 4};
  AlmRecordList records;
};
ON_BOTH_DATABASES(Lookup);

TEST_P(Lookup, CsnIsMissingOnlyWhenNoStoreOfItsCategoryHoldsIt) {
  // Flag 1 makes category 3 search the current alarms before the history, hence 2, 1. No store
  // holds 4, so it is missing in each case.
  const struct {
    int32_t category, flag;
    CsnList found, missing;
  } cases[] = {{1, 0, {2}, {1, 3, 4}},
               {2, 0, {3}, {1, 2, 4}},
               {3, 0, {1}, {2, 3, 4}},
               {3, 1, {2, 1}, {3, 4}}};
  for (const auto& expected : cases) {
    CsnList missing;
    EXPECT_OK(task().getAlmsByCsns(expected.category, all, expected.flag, records, missing));
    EXPECT_EQ(csnsOf(records), expected.found);
    EXPECT_EQ(missing, expected.missing);
  }
}

TEST_P(Lookup, ListsAndMapsTakeOneForAlarmsAndThreeForEvents) {
  FailedIds failures;
  EXPECT_OK(task().queryListAlmEvtsByCsns(all, 1, records, failures));
  EXPECT_EQ(task().queryListAlmEvtsByCsns(all, 2, records, failures), Result::Fail);
  EXPECT_THAT(csnsOf(records), ElementsAre(2, 1));
  EXPECT_THAT(failures, ElementsAre(Pair(Result::RecordNotHeld, ElementsAre(3, 4))));

  AlmRecordMap map;
  EXPECT_OK(task().queryMapAlmEvtsByCsns(all, 3, map));
  EXPECT_THAT(map, ElementsAre(testing::Key(3)));
  // The map is not cleared: alarms 1 and 2 join event 3 from the first call.
  EXPECT_OK(task().queryMapAlmEvtsByCsns(all, 1, map));
  EXPECT_THAT(map, SizeIs(3));
}

TEST_P(Lookup, NorthboundGetsAlarmsThenEvents) {
  // Records come store by store, current alarms, then history, then events, whatever the order
  // asked for. Finding some of the CSNs is Partial, finding none is Fail.
  const struct {
    CsnList csns;
    int32_t result;
    CsnList found;
  } cases[] = {{{}, Result::InvalidInput, {}},
               {{3, 1, 2}, Result::Ok, {2, 1, 3}},
               {{4, 3}, Result::Partial, {3}},
               {{4}, Result::Fail, {}}};
  for (const auto& [csns, result, found] : cases) {
    EXPECT_EQ(task().getAlmsByCsnsNB(csns, records), result);
    EXPECT_EQ(csnsOf(records), found);
  }
}

TEST_P(Lookup, CurrentAlarmsThatCannotBeLoadedAreAFailureAndNotAnEmptyResult) {
  restart();
  ASSERT_OK(AlmQueryProcess::instance()->initialize());
  // With room for one list, the request that fails during the outage must not keep the place, or
  // the one after it would be refused.
  AlarmListBufferMgr::instance()->setMaxBufferSize(1);
  CsnList missing;
  int32_t handle = 0;
  int32_t count = 0;
  {
    const DatabaseOutage outage;
    EXPECT_EQ(task().getAlmsByCsns(1, all, 0, records, missing), Result::NoConnection);
    EXPECT_EQ(task().getAlmsByCsnsNB(all, records), Result::NoConnection);
    EXPECT_EQ(AlarmListBufferMgr::instance()->queryAlarmList(0, handle, count),
              Result::NoConnection);
  }
  // A failed lookup reports no CSN as missing, since nothing was learned about them.
  EXPECT_THAT(missing, IsEmpty());
  EXPECT_OK(AlarmListBufferMgr::instance()->queryAlarmList(0, handle, count));
  EXPECT_EQ(count, 1);
}

class AlarmLists : public QueryServiceTest {
 protected:
  static AlarmListBufferMgr& lists() { return *AlarmListBufferMgr::instance(); }

  int32_t handle = 0;
  int32_t count = 0;
  AlmRecordList page;
};
ON_BOTH_DATABASES(AlarmLists);

TEST_P(AlarmLists, PagesShowTheListedAlarmsThatAreStillCurrent) {
  raiseCurrent(6);
  ASSERT_OK(lists().queryAlarmList(2, handle, count));
  EXPECT_EQ(count, 4);
  finishAlarms({5});
  // The list was made of the alarms above CSN 2, that is 3 to 6. Position 1 skips 3, and the
  // finished 5 is left out of the page.
  EXPECT_OK(lists().getAlarmListData(handle, 1, 2000, page));
  EXPECT_THAT(csnsOf(page), ElementsAre(4, 6));
  // Position 4 is just behind the four listed entries and gives an empty page. A start beyond
  // that, or a size outside 1 to 2000, is refused.
  EXPECT_OK(lists().getAlarmListData(handle, 4, 1, page));
  EXPECT_THAT(page, IsEmpty());
  for (const auto& [start, size] : {std::pair(5, 1), {-1, 1}, {0, 0}, {0, 2001}}) {
    EXPECT_EQ(lists().getAlarmListData(handle, start, size, page), Result::InvalidInput);
  }
  EXPECT_OK(lists().queryAlarmListEnd(handle));
  EXPECT_EQ(lists().queryAlarmListEnd(handle), Result::InvalidInput);
}

TEST_P(AlarmLists, HandlesAreLimitedAndExpireWhenIdle) {
  for (int32_t i = 0; i < 20; ++i) {
    ASSERT_OK(lists().queryAlarmList(0, handle, count));
    EXPECT_EQ(handle, TestClock::kStart + i);
  }
  host.clock.advance(3600s);
  EXPECT_EQ(lists().queryAlarmList(0, handle, count), Result::Fail);
  EXPECT_EQ(handle, -1);
  // At exactly 3600 seconds a list has not expired yet. Reading the first one renews it, so a
  // second later it survives while the next handle is gone.
  EXPECT_OK(lists().getAlarmListData(TestClock::kStart, 0, 1, page));
  host.clock.advance(1s);
  EXPECT_OK(lists().queryAlarmList(0, handle, count));
  EXPECT_OK(lists().queryAlarmListEnd(TestClock::kStart));
  EXPECT_EQ(lists().queryAlarmListEnd(TestClock::kStart + 1), Result::InvalidInput);
}

TEST_P(AlarmLists, HandlesMadeWhileTheClockRanAheadExpireOnceItIsSetRight) {
  raiseCurrent(1);
  runClockAhead();
  std::vector<int32_t> abandoned;
  for (int32_t i = 0; i < 20; ++i) {
    ASSERT_OK(lists().queryAlarmList(0, handle, count));
    abandoned.push_back(handle);
  }
  EXPECT_EQ(lists().queryAlarmList(0, handle, count), Result::Fail);
  // The lists now carry a time of use ten years in the future. A plain check for an age above one
  // hour would keep them all that time and leave no place free.
  setClockRight();
  host.clock.advance(3601s);
  for (int32_t i = 0; i < 20; ++i) ASSERT_OK(lists().queryAlarmList(0, handle, count)) << i;
  for (const int32_t old : abandoned) {
    EXPECT_EQ(lists().getAlarmListData(old, 0, 1, page), Result::InvalidInput);
    EXPECT_EQ(lists().queryAlarmListEnd(old), Result::InvalidInput);
  }
}

class CsnIterators : public QueryServiceTest {
 protected:
  static CQueryCsnBufferMgr& iterators() { return *CQueryCsnBufferMgr::Instance(); }

  int32_t create(const std::deque<int32_t>& csns) {
    return iterators().createCsnBuff(LogCategory::HistoryAlarms, csns, number, stamp);
  }

  // Reads from the iterator that number and stamp name at the moment; a test picks another by
  // setting number.
  std::pair<int32_t, CsnList> next(int32_t count) {
    AlmRecordList page;
    const int32_t result = iterators().getAlarmData(number, stamp, count, page);
    return {result, csnsOf(page)};
  }

  int32_t number = 0;
  uint32_t stamp = 0;
};
ON_BOTH_DATABASES(CsnIterators);

TEST_P(CsnIterators, SkipVanishedRecordsWithAtMostThreeRefills) {
  raiseHistory(5);
  // The first read takes 1 and 91 and refills with 92, 93 and 2. The second takes 3 and 94, spends
  // its three refills on 95, 96 and 97 and returns 3 alone. The third reaches the end of the list
  // with 4 and 98, which is no error.
  ASSERT_OK(create({1, 91, 92, 93, 2, 3, 94, 95, 96, 97, 4, 98}));
  EXPECT_THAT(next(-1), Pair(Result::Ok, IsEmpty()));
  EXPECT_THAT(next(2), Pair(Result::Ok, ElementsAre(1, 2)));
  EXPECT_THAT(next(2), Pair(Result::BufferChangedTooMuch, ElementsAre(3)));
  EXPECT_THAT(next(2), Pair(Result::Ok, ElementsAre(4)));
  EXPECT_THAT(next(2), Pair(Result::AllDataDone, IsEmpty()));

  ASSERT_OK(create({}));
  EXPECT_THAT(next(2), Pair(Result::AllDataDone, IsEmpty()));
}

TEST_P(CsnIterators, FailedLookupUsesUpNoCsn) {
  raiseHistory(2);
  ASSERT_OK(create({1, 9, 2}));
  // The first select finds 1 but not 9, and the second, meant to fill the gap, fails. The read
  // then returns nothing and keeps its old position, so that 1 is not lost to the next call.
  const FailingStatement refill(2);
  EXPECT_THAT(next(2), Pair(Result::SelectFailed, IsEmpty()));
  EXPECT_THAT(next(2), Pair(Result::Ok, ElementsAre(1, 2)));
}

TEST_P(CsnIterators, SlotOfAnIdleIteratorIsReusedUnderANewStamp) {
  raiseHistory(2);
  for (int i = 0; i < 15; ++i) ASSERT_OK(create({1, 2}));
  const uint32_t oldStamp = stamp;
  host.clock.advance(3600s);
  EXPECT_EQ(create({1}), Result::Fail);
  // The iterators were made at the same clock time and share a stamp, so number alone picks one.
  // This read renews slot 0.
  number = 0;
  EXPECT_OK(next(1).first);
  host.clock.advance(1s);
  number = 2;
  EXPECT_EQ(next(1).first, Result::Fail);

  ASSERT_OK(create({1, 2}));
  EXPECT_EQ(number, 1);
  // Destroying the slot with the old stamp reports success but leaves the new iterator alone.
  EXPECT_OK(iterators().destroyCsnBuff(1, oldStamp));
  EXPECT_OK(next(1).first);
  EXPECT_OK(iterators().destroyCsnBuff(1, stamp));
  EXPECT_EQ(next(1).first, Result::Fail);
  EXPECT_EQ(iterators().destroyCsnBuff(15, stamp), Result::Fail);
}

TEST_P(CsnIterators, IteratorsMadeWhileTheClockRanAheadExpireOnceItIsSetRight) {
  raiseHistory(1);
  runClockAhead();
  std::vector<std::pair<int32_t, uint32_t>> abandoned;
  for (int i = 0; i < CQueryCsnBufferMgr::kSlots; ++i) {
    ASSERT_OK(create({1}));
    abandoned.emplace_back(number, stamp);
  }
  EXPECT_EQ(create({1}), Result::Fail);
  setClockRight();
  host.clock.advance(3601s);
  for (int i = 0; i < CQueryCsnBufferMgr::kSlots; ++i) ASSERT_OK(create({1})) << i;
  EXPECT_THAT(next(1), Pair(Result::Ok, ElementsAre(1)));
  // The slots are in use again, so it is the stamp that keeps an old pair from reading a new
  // iterator.
  for (const auto& [oldNumber, oldStamp] : abandoned) {
    AlmRecordList page;
    EXPECT_EQ(iterators().getAlarmData(oldNumber, oldStamp, 1, page), Result::Fail);
  }
}

}  // namespace
}  // namespace Zovoru::test
