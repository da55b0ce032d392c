// How long a write waits for its turn in the database.
#include <future>
#include <latch>

#include "platform/sql/guard.h"
#include "platform/sql/pool.h"
#include "platform/store/current_alarms.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"
#include "tests/support/trace_seam.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWaitingOn =
    "a write of this service has held the turn to write longer than poolTimeOut; waiting until it "
    "ends";

class WriteTurn : public DatabaseTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DatabaseTest::SetUp());
    changeSettings([](Settings& changed) { changed.poolTimeOut = 100ms; });
    ASSERT_NO_FATAL_FAILURE(restart());
  }

  static int32_t raise() {
    std::vector<AlmRecord_t> alarms{alarmOn(".1")};
    return CurAlmMgr::instance()->raiseAlarms(alarms);
  }
};
ON_BOTH_DATABASES(WriteTurn);

// A long write of the service, which another caller's write waits for until it commits, however
// long past poolTimeOut that is.
TEST_P(WriteTurn, WaitsAsLongAsAWriteOfTheServiceHoldsIt) {
  std::latch held(1);
  std::promise<void> release;
  auto holder = std::async(std::launch::async, [&] {
    return withTransaction("holder", Result::WriteFailed, [&](SAConnection& db) {
      executeSql(db, "update tbl_fm_counter set Name = Name");
      held.count_down();
      release.get_future().wait();
      return Result::Ok;
    });
  });
  held.wait();
  // Once the waiter has waited poolTimeOut and waits on, the holder commits.
  std::once_flag released;
  const auto releaseHolder = [&] { std::call_once(released, [&] { release.set_value(); }); };
  const auto seam = std::make_shared<TraceSeam>(kWaitingOn, releaseHolder);
  const auto logger = std::make_shared<spdlog::logger>("seam", seam);
  logger->set_level(spdlog::level::debug);
  setTraceLevel(TraceLevel::Debug);
  setTraceLogger(logger);

  const int32_t waited = raise();
  releaseHolder();
  EXPECT_OK(holder.get());
  installHostServices(host.services());
  EXPECT_OK(waited);
  EXPECT_TRUE(seam->happened());
  EXPECT_THAT(sql("select count(*) from tbl_cur_alm"), ElementsAre("1"));
}

// Another program's session holds the turn, or one that the server has yet to end: nothing of the
// service ends it, so the write gives up after poolTimeOut.
TEST_P(WriteTurn, GivesUpAfterPoolTimeOutWhenNothingOfTheServiceHoldsIt) {
  std::optional<SAConnection> outside(std::in_place, settings()->database, 30s);
  executeSql(*outside, GetParam() == Backend::SQLite
                           ? "begin immediate"
                           : "select pg_advisory_lock(hashtext('zovoru-fm.' || current_schema()))");
  setTraceLevel(TraceLevel::Debug);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(raise(), Result::WriteFailed);
  EXPECT_GE(std::chrono::steady_clock::now() - started, settings()->poolTimeOut);
  EXPECT_THAT(host.traces.take(), Not(Contains(HasSubstr(kWaitingOn))));
  outside.reset();
  EXPECT_OK(raise());
}

}  // namespace
}  // namespace Zovoru::test
