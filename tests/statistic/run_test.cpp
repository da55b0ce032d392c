// What admits a run, and what makes one fail.
#include <future>

#include "platform/base/condition_lock.h"
#include "platform/store/event_log.h"
#include "tests/statistic/fixture.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

struct ScriptedStrategy : LogTableStrategy {
  using Answer = std::function<int32_t(const TimeRange&)>;

  explicit ScriptedStrategy(Answer given) : LogTableStrategy({}), answer(std::move(given)) {}
  int32_t getLogTableNames(const TimeRange& range, StringList&) const override {
    return answer(range);
  }

  Answer answer;
};

void script(CAlarmOperatorBase& log, ScriptedStrategy::Answer answer) {
  log.setLogTableStrategy(std::make_shared<ScriptedStrategy>(std::move(answer)));
}

int32_t runAs(int32_t userId) {
  StatRlt_t texts;
  return CAlmStatistic::Instance()->Statistic(userId, {.NEFDN = 1}, currentAlarms(), texts,
                                              StatTextForm::Names, 0);
}

class Runs : public StatisticTest {
 protected:
  // Starts each further run from inside the one before, until one is refused.
  static int32_t runsThatFit() {
    int32_t inside = 0;
    script(*CEventLogMgr::instance(), [&](const TimeRange&) {
      const int32_t further = runAs(++inside);
      EXPECT_THAT(further, testing::AnyOf(Result::Ok, Result::TooManyStatistics));
      return Result::Ok;
    });
    EXPECT_OK(runAs(0));
    return inside;
  }
};
ON_BOTH_DATABASES(Runs);

TEST_P(Runs, AreLimitedToOneOrTwoAtATime) {
  EXPECT_EQ(runsThatFit(), 2);
  const std::pair<const char*, int32_t> cases[] = {
      {"1", 1}, {"2", 2}, {"0", 2}, {"3", 2}, {"x", 2}};
  for (const auto& limit : cases) {
    changeSettings([&](Settings& changed) {
      changed.configurationCentre["/zelt/tarn/common_set/statistic_max_num"] = limit.first;
    });
    CAlmStatistic::Destroy();
    EXPECT_EQ(runsThatFit(), limit.second) << limit.first;
  }
}

TEST_P(Runs, OfOneUserTakeTurnsAndGiveUpAfterTheTimeOut) {
  std::future<int32_t> waiting;
  {
    QzFMConditionMutexGuard held;
    ASSERT_OK(held.Lock(kAlice.UserID));
    EXPECT_OK(runAs(kBob.UserID));
    changeSettings([](Settings& changed) { changed.poolTimeOut = 10ms; });
    EXPECT_EQ(runAs(kAlice.UserID), Result::Fail);
    changeSettings([](Settings& changed) { changed.poolTimeOut = 60s; });
    waiting = std::async(std::launch::async, runAs, kAlice.UserID);
    EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  }
  EXPECT_OK(waiting.get());
  EXPECT_EQ(runsThatFit(), 2);
}

TEST_P(Runs, FailWithTheDatabaseAndGiveTheirPlaceBack) {
  raiseAlarms({alarmOn(".1")});
  for (const int nth : {1, 2, 3}) {
    const FailingStatement failing("count(*)", nth);
    EXPECT_EQ(run({.NEFDN = 1}, inLogs({1, 2, 3})), Result::Fail);
    EXPECT_EQ(record, StatItemRec_t{});
  }
  {
    const FailingStatement failing("tbl_fdn");
    EXPECT_EQ(runAs(1), Result::SelectFailed);
  }
  {
    const DatabaseOutage outage;
    EXPECT_EQ(runAs(1), Result::NoConnection);
  }
  EXPECT_EQ(runsThatFit(), 2);
}

TEST_P(Runs, FailWhenTheTablesOfALogAreNotKnown) {
  TargetConditionCode condition;
  condition.Time = {.Start = 10, .End = 20};
  const std::array<CAlarmOperatorBase*, 2> logs{CEventLogMgr::instance(), CAlarmLogMgr::instance()};
  for (CAlarmOperatorBase* log : logs) {
    log->setLogTableStrategy(nullptr);
    EXPECT_EQ(run({.NEFDN = 1}, condition), Result::Fail);
    script(*log, [](const TimeRange&) { return Result::LogBeingDeleted; });
    EXPECT_EQ(run({.NEFDN = 1}, condition), Result::LogBeingDeleted);
    script(*log, [](const TimeRange&) -> int32_t { throw std::runtime_error("broken"); });
    EXPECT_EQ(run({.NEFDN = 1}, condition), Result::Fail);
    script(*log,
           [](const TimeRange& range) { return range.End == 20 ? Result::Ok : Result::Fail; });
    EXPECT_OK(run({.NEFDN = 1}, condition));
  }
}

}  // namespace
}  // namespace Zovoru::test
