/*
 * Checks how stored alarms and events are counted into a statistic: the items and logs chosen, the
 * server's days and hours, the size limit and the order of the top values. Tests store records
 * with raiseAlarms() and raiseEvents(), call run() with a request, a condition and a top number,
 * and then look at record or itemIds. The counts in lstData form one flat matrix over the value
 * lists, in which the last item varies fastest.
 */
#include <algorithm>

#include "tests/statistic/fixture.h"

namespace Zovoru::test {
namespace {

class Counting : public StatisticTest {
 protected:
  static void raiseOnePerLog() {
    raiseAlarms({alarmOn(".1"), finished(alarmOn(".1"))});
    raiseEvents({alarmOn(".1")});
  }

  // Raises an alarm at 00:30 on 1 March 2024, and one an hour earlier, in each zone in turn.
  void expectTheServersDaysAndHours() {
    constexpr int32_t kHalfPastMidnight = 1709253000;
    int32_t alarmId = 0;
    for (const ZoneOffset zone :
         {ZoneOffset{0, 0}, {8 * 3600, 0}, {-8 * 3600, 0}, {3600, 3600}, {-12600, 3600}}) {
      host.clock.zone = zone;
      AlmRecord_t late = alarmOn(".1", ++alarmId);
      // Shifts the time so that the server's own clock shows 00:30 in each zone. Eight hours ahead
      // of UTC, the alarm is stored as 16:30 on 29 February.
      late.OccurUtc = kHalfPastMidnight - zone.standard - zone.daylightSaving;
      AlmRecord_t early = late;
      early.OccurUtc -= 3600;
      raiseAlarms({late, finished(late), finished(early)});
      raiseEvents({late});

      TargetConditionCode condition = inLogs({1, 2, 3});
      // A new alarm id for each zone keeps the records of earlier zones out of the count.
      condition.AlarmKinds = {late.AlarmInfo};
      for (const int32_t timeType : {TimeType::Utc, TimeType::ServerLocal}) {
        condition.Time.Type = timeType;
        ASSERT_OK(run({.Day = 1, .Hour = 1}, condition));
        // Read by day and then hour: 29 February has 0 at hour 0 and 1 at hour 23, and 1 March has
        // 3 at hour 0 and 0 at hour 23.
        const StatItemRec_t expected{
            .lstDay = {20240229, 20240301}, .lstHour = {0, 23}, .lstData = {0, 1, 3, 0}};
        EXPECT_EQ(record, expected) << "zone " << zone.standard << ", time type " << timeType;
      }
    }
  }
};
ON_BOTH_DATABASES(Counting);

// With a top number above 0 the selectors' numbers set the order, and equal ones keep the order of
// the items: 2, 1, 1 give {9, 10, 1}. Numbers such as 5 and 7 then select nothing. Otherwise a
// positive number just selects, so 7 is accepted. No items or five items are refused.
TEST_P(Counting, SelectorsChooseTheItemsAndTheirOrder) {
  const struct {
    StatItem_t request;
    int32_t topN;
    StatItemIds ids;  // None for a request that is refused.
  } cases[] = {
      {{.NEFDN = 3, .FDN = -1, .AlarmLevel = 1}, 0, {1, 5}},
      {{.NEFDN = 3, .FDN = 5, .AlarmLevel = 1}, 1, {5, 1}},
      {{.NEFDN = 2, .Day = 1, .Hour = 1}, 1, {9, 10, 1}},
      {{.NEFDN = 7}, -1, {1}},
      {{.NEFDN = 7}, 1, {}},
      {{}, 0, {}},
      {{1, 1, 1, 1, 1}, 0, {}},
      {{1, 2, 3, 4, 4}, 1, {}},
  };
  for (const auto& [request, topN, ids] : cases) {
    const StatementCount statements("count(*)");
    EXPECT_EQ(run(request, currentAlarms(), topN), ids.empty() ? Result::InvalidInput : Result::Ok);
    // A refused request must not reach the database, and an accepted one counts with a single
    // statement.
    EXPECT_EQ(statements.seen(), ids.empty() ? 0 : 1);
    if (!ids.empty()) {
      EXPECT_EQ(itemIds, ids);
    }
  }
}

TEST_P(Counting, LogTypesChooseEachLogOnce) {
  raiseOnePerLog();
  // Repeated types count once and unknown ones are skipped. 257 would turn into 1 if it were cut
  // to the eight bits of a category.
  const std::pair<std::list<int32_t>, std::vector<int8_t>> cases[] = {
      {{}, {2, 3}}, {{3, 1, 3, 1}, {1, 3}}, {{0, 2, 257}, {2}}, {{4}, {}}};
  for (const auto& [logTypes, categories] : cases) {
    ASSERT_OK(run({.Category = 1}, inLogs(logTypes)));
    EXPECT_EQ(record.lstCategory, categories);
    EXPECT_EQ(record.lstData, std::vector(categories.size(), 1));
  }
}

TEST_P(Counting, NoRecordsGiveAnEmptyResultButEachCategoryItsZero) {
  for (const int32_t topN : {0, 5}) {
    ASSERT_OK(run({.NEFDN = 1, .AlarmLevel = 2}, {}, topN));
    EXPECT_EQ(record, StatItemRec_t{});
    ASSERT_OK(run({.Category = 1}, {}, topN));
    EXPECT_EQ(record, (StatItemRec_t{.lstCategory = {2, 3}, .lstData = {0, 0}}));
  }
}

TEST_P(Counting, SpecialAlarmsCountWhenTheSettingSaidSoAtTheStart) {
  AlmRecord_t special = alarmOn(".1");
  special.SpecialAlarmStatus = 2;
  raiseAlarms({alarmOn(".1"), special});
  ASSERT_OK(run({.NEFDN = 1}));
  EXPECT_THAT(record.lstData, ElementsAre(1));
  changeSettings([](Settings& changed) { changed.countSpecialAlarms = true; });
  // The setting is read when the statistic object starts, so the object has to go before the
  // change counts.
  CAlmStatistic::Destroy();
  ASSERT_OK(run({.NEFDN = 1}));
  EXPECT_THAT(record.lstData, ElementsAre(2));
}

TEST_P(Counting, DaysAndHoursAreTheServers) { expectTheServersDaysAndHours(); }

class OracleForms : public Counting {};
ON_ONE_DATABASE(OracleForms, Backend::PostgreSQL);

TEST_P(OracleForms, GiveTheSameDaysAndHoursWithoutThePercentOperator) {
  changeSettings([](Settings& changed) { changed.oracleSqlForms = true; });
  // The inherited checks run again on PostgreSQL, and no statement may contain a percent sign.
  const StatementCount withOperator("%");
  expectTheServersDaysAndHours();
  EXPECT_EQ(withOperator.seen(), 0);
}

TEST_P(Counting, StatusIsRefusedForEvents) {
  EXPECT_EQ(run({.Status = 1}, inLogs({1, 2})), Result::Fail);
  // An empty condition reads the event log too, as the category tests show, so it is refused in
  // the same way.
  EXPECT_EQ(run({.Status = 1}, {}), Result::Fail);
}

TEST_P(Counting, AnUnknownStateFailsTheRun) {
  raiseAlarms({alarmOn(".1"), alarmOn(".1"), alarmOn(".2")});
  sql("update tbl_cur_alm set IsCleared = 2 where LogId = 2");
  EXPECT_EQ(run({.NEFDN = 1, .Status = 1}), Result::UnknownAlarmState);
  EXPECT_EQ(run({.NEFDN = 1, .Status = 2}, currentAlarms(), 1), Result::UnknownAlarmState);
  EXPECT_EQ(run({.Status = 1}, currentAlarms(), 1), Result::UnknownAlarmState);
  // Without the status item the unknown state plays no part.
  EXPECT_OK(run({.NEFDN = 1}));
}

TEST_P(Counting, TheMatrixHoldsFourHundredThousandCellsAndNoMore) {
  std::vector<AlmRecord_t> alarms;
  // 500 NEs times 800 alarm kinds are exactly 400000 cells. One more kind makes 400500.
  for (int32_t i = 0; i < 800; ++i) alarms.push_back(alarmOn(".1." + std::to_string(i % 500), i));
  raiseAlarms(alarms);
  ASSERT_OK(run({.NEFDN = 1, .AlarmName = 1}));
  EXPECT_THAT(record.lstData, SizeIs(400000));

  raiseAlarms({alarmOn(".1.0", 800)});
  EXPECT_EQ(run({.NEFDN = 1, .AlarmName = 1}), Result::StatisticTooLarge);
  EXPECT_OK(run({.NEFDN = 1, .AlarmName = 2}, currentAlarms(), 10));
}

TEST_P(Counting, ASizeThatIsZeroInThirtyTwoBitsIsTooLarge) {
  // 512 times 512 times 16384 cells, of which the first two factors are within the limit.
  std::vector<AlmRecord_t> events;
  for (int32_t i = 0; i < 16384; ++i) events.push_back(alarmOn(".1." + std::to_string(i % 512), i));
  raiseEvents(events);
  // The product is 2 to the power of 32, which wraps to 0 in 32 bits and would then pass a check
  // against the limit.
  EXPECT_EQ(run({.NEFDN = 1, .FDN = 1, .AlarmName = 1}, {}), Result::StatisticTooLarge);
}

TEST_P(Counting, TopNPrefersTheValueSeenFirstAmongEqualTotals) {
  // Level 2 has two records while levels 1 and 3 have one each. The second place is thus a tie,
  // decided by which log the condition names first.
  raiseAlarms({alarmOn(".1", 1, 1), finished(alarmOn(".1", 1, 3))});
  raiseEvents({alarmOn(".1", 1, 2), alarmOn(".1", 1, 2)});
  ASSERT_OK(run({.AlarmLevel = 1}, inLogs({1, 2, 3}), 2));
  EXPECT_THAT(record.lstAlarmLevel, ElementsAre(2, 1));
  ASSERT_OK(run({.AlarmLevel = 1}, inLogs({3, 2, 1}), 2));
  EXPECT_THAT(record.lstAlarmLevel, ElementsAre(2, 3));

  // Finished alarms that stay in the current table come before those of the alarm log.
  changeSettings([](Settings& changed) { changed.archiveAlarmsAtOnce = false; });
  raiseAlarms({finished(alarmOn(".1", 1, 4))});
  ASSERT_OK(run({.AlarmLevel = 1}, inLogs({3}), 1));
  EXPECT_THAT(record.lstAlarmLevel, ElementsAre(4));
}

TEST_P(Counting, TopNLeavesEqualTotalsInTheOrderOfASelectionSort) {
  std::vector<AlmRecord_t> alarms;
  std::vector<std::pair<AlarmInfo_t, int32_t>> expected;
  for (const int32_t total : {1, 1, 2, 3, 1, 2, 3, 3, 1, 2, 4, 1, 2}) {
    const AlmRecord_t alarm = alarmOn(".1", static_cast<int32_t>(expected.size()));
    alarms.insert(alarms.end(), total, alarm);
    expected.emplace_back(alarm.AlarmInfo, total);
  }
  raiseAlarms(alarms);
  for (auto place = expected.begin(); place != expected.end(); ++place) {
    const auto byTotal = [](const auto& a, const auto& b) { return a.second < b.second; };
    // max_element() finds the first of equal totals, but the swap moves the displaced entry back.
    // Kind 0 changes places with the total of 4 at index 10 and so ends up behind kinds 1, 4 and
    // 8, which a stable sort would not do.
    std::iter_swap(place, std::max_element(place, expected.end(), byTotal));
  }

  // 100 is more than the 13 kinds, so the whole order can be compared.
  ASSERT_OK(run({.AlarmName = 1}, currentAlarms(), 100));
  ASSERT_THAT(record.lstAlmInfo, SizeIs(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::pair(record.lstAlmInfo[i], record.lstData[i]), expected[i]) << i;
  }
}

}  // namespace
}  // namespace Zovoru::test
