// A run reads each table in a statement of its own. Alarms that move meanwhile still count once,
// where they stood when the run began.
#include "platform/store/current_alarms.h"
#include "tests/statistic/fixture.h"

namespace Zovoru::test {
namespace {

class OneMoment : public StatisticTest {};
ON_BOTH_DATABASES(OneMoment);

TEST_P(OneMoment, AlarmsThatMoveBetweenTheStatementsCountOnceAsTheyStoodAtTheStart) {
  const struct {
    const char* name;
    bool archiveAtOnce;
    std::vector<int8_t> raised;                // Finished or not, one alarm each.
    std::function<void(const CsnList&)> move;  // Between the statements of the two tables.
    std::list<int32_t> logTypes;
    StatItemRec_t expected;
  } cases[] = {
      {"archived from the current table into the log",
       false,
       {1, 1},
       [](const CsnList&) { EXPECT_OK(CurAlmMgr::instance()->archiveFinishedAlarms()); },
       {LogCategory::HistoryAlarms},
       {.lstCategory = {3}, .lstData = {2}}},
      {"finished, and so moved into the log",
       true,
       {0, 0},
       [](const CsnList& csns) { finishAlarms({csns.front()}); },
       {LogCategory::CurrentAlarms, LogCategory::HistoryAlarms},
       {.lstCategory = {1, 3}, .lstData = {2, 0}}},
  };
  int32_t alarmId = 0;
  for (const auto& c : cases) {
    for (const int32_t topN : {0, 5}) {
      SCOPED_TRACE(testing::Message() << c.name << ", top " << topN);
      changeSettings([&](Settings& changed) { changed.archiveAlarmsAtOnce = c.archiveAtOnce; });
      // Each round counts only its own alarms.
      TargetConditionCode condition = inLogs(c.logTypes);
      std::vector<AlmRecord_t> alarms;
      for (const int8_t isFinished : c.raised) {
        const AlmRecord_t alarm = alarmOn(".1", ++alarmId);
        alarms.push_back(isFinished ? finished(alarm) : alarm);
        condition.AlarmKinds.push_back(alarm.AlarmInfo);
      }
      const CsnList csns = raiseAlarms(alarms);
      const BeforeStatement meanwhile("count(*)", 2, [&] { c.move(csns); });
      record = {};
      ASSERT_OK(run({.Category = 1}, condition, topN));
      ASSERT_TRUE(meanwhile.happened());
      EXPECT_EQ(record.lstCategory, c.expected.lstCategory);
      EXPECT_EQ(record.lstData, c.expected.lstData);
    }
  }
}

}  // namespace
}  // namespace Zovoru::test
