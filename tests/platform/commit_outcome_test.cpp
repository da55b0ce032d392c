// Commits whose outcome the database cannot tell within poolTimeOut: the caller learns that it is
// unknown, within a bound, and the platform goes on once the database is back.
#include "platform/sql/guard.h"
#include "tests/support/faults.h"
#include "tests/support/fixtures.h"
#include "tests/support/forwarder.h"
#include "tests/support/trace_seam.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPoolTimeOut = 500ms;

class UnknownCommit : public HostTest {
 protected:
  int32_t insert(bool& outcomeUnknown) {
    return withTransaction(
        "insert", Result::InsertFailed,
        [](SAConnection& db) {
          executeSql(db, "insert into tbl_fdn (ID, FDN) values (7, '.7')");
          return Result::Ok;
        },
        outcomeUnknown);
  }

  static int32_t count(int32_t& rows) {
    return queryNumber("count", "select count(*) from tbl_fdn where FDN = '.7'", rows);
  }
};

TEST_F(UnknownCommit, OnAServerThatStaysAwayIsToldWithinABound) {
  const TemporaryCluster server;
  ASSERT_OK(
      startPlatform({.database = server.setting(), .poolTimeOut = kPoolTimeOut}, host.services()));
  bool unknown = false;
  int32_t result = 0;
  Clock::time_point lostAt;
  {
    const LostCommitAnswer lost(1, [&] {
      server.crash();
      lostAt = Clock::now();
    });
    result = insert(unknown);
    ASSERT_TRUE(lost.happened());
  }
  const auto waited = Clock::now() - lostAt;
  EXPECT_EQ(result, Result::InsertFailed);
  EXPECT_TRUE(unknown);
  EXPECT_GE(waited, kPoolTimeOut - 100ms);
  EXPECT_LT(waited, kPoolTimeOut + 3s);

  server.start();
  int32_t rows = 0;
  EXPECT_OK(count(rows));
  EXPECT_EQ(rows, 1) << "the server had committed";
  stopPlatform();
}

// The server takes the commit, and its answer is lost as it crashes; it is back only after the
// first question whether the transaction has committed has failed.
TEST_F(UnknownCommit, WhoseAnswerIsLostAsTheServerRestartsIsAnsweredAsTheServerDecided) {
  const TemporaryCluster server;
  Forwarder forwarder(server.directory());
  ASSERT_OK(startPlatform({.database = forwarder.setting()}, host.services()));
  const auto seam = std::make_shared<TraceSeam>("; asking again", [&] { server.start(); });
  setTraceLogger(std::make_shared<spdlog::logger>("seam", seam));
  forwarder.loseAnswerTo("commit", [&] { server.crash(); });
  bool unknown = true;
  const int32_t result = insert(unknown);
  installHostServices(host.services());
  if (!seam->happened()) server.start();
  EXPECT_TRUE(forwarder.lost());
  EXPECT_TRUE(seam->happened());
  EXPECT_OK(result);
  EXPECT_FALSE(unknown);
  int32_t rows = 0;
  EXPECT_OK(count(rows));
  EXPECT_EQ(rows, 1);
  stopPlatform();
}

// A server that crashes before the commit reaches it tells, once it is back, that nothing has
// committed, although it may not remember that the transaction began.
TEST_F(UnknownCommit, ThatTheServerNeverTookFailsOnceItIsBack) {
  const TemporaryCluster server;
  ASSERT_OK(startPlatform({.database = server.setting()}, host.services()));
  const auto seam = std::make_shared<TraceSeam>("; asking again", [&] { server.start(); });
  setTraceLogger(std::make_shared<spdlog::logger>("seam", seam));
  bool unknown = true;
  int32_t result = 0;
  {
    const BeforeStatement crashing("commit", 1, [&] { server.crash(); });
    result = insert(unknown);
    ASSERT_TRUE(crashing.happened());
  }
  installHostServices(host.services());
  if (!seam->happened()) server.start();
  EXPECT_TRUE(seam->happened());
  EXPECT_EQ(result, Result::InsertFailed);
  EXPECT_FALSE(unknown);
  int32_t rows = 0;
  EXPECT_OK(count(rows));
  EXPECT_EQ(rows, 0);
  stopPlatform();
}

// A disk that stays full fails the commit that would settle the outcome too.
TEST_F(UnknownCommit, OnADiskThatStaysFullIsToldWithinABound) {
  const TemporaryDatabase database(Backend::SQLite);
  FailingLogSync::prepare();
  ASSERT_OK(startPlatform({.database = database.setting(), .poolTimeOut = kPoolTimeOut},
                          host.services()));
  bool unknown = false;
  int32_t result = 0;
  const auto started = Clock::now();
  {
    const FailingLogSync full(1, /*lasting=*/true);
    result = insert(unknown);
    ASSERT_TRUE(full.happened());
  }
  const auto waited = Clock::now() - started;
  EXPECT_EQ(result, Result::InsertFailed);
  EXPECT_TRUE(unknown);
  EXPECT_LT(waited, kPoolTimeOut + 3s);

  // With room again, the next write settles it for good.
  int32_t rows = 0;
  EXPECT_OK(count(rows));
  EXPECT_EQ(rows, 0);
  EXPECT_OK(insert(unknown));
  EXPECT_OK(count(rows));
  EXPECT_EQ(rows, 1);
  stopPlatform();
}

}  // namespace
}  // namespace Zovoru::test
