// One service process per database: a second one is refused until the first has stopped or died.
#include <chrono>

#include "platform/sql/pool.h"
#include "platform/store/current_alarms.h"
#include "tests/support/fixtures.h"
#include "tests/support/processes.h"
#include "tests/support/records.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPassword = "s3cret";

// On PostgreSQL the setting carries a password, which the test cluster does not ask for.
std::string withPassword(const std::string& database) {
  return database.starts_with("postgresql:") ? database + "&password=" + kPassword : database;
}

class Claim : public HostTest, public testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_OK(start());
  }

  int32_t start() { return startPlatform({.database = database}, host.services()); }

  // Refused at once, with a trace that names the database without its password.
  void expectRefused(int32_t result, const std::string& traces) {
    EXPECT_EQ(result, Result::NoConnection);
    EXPECT_THAT(traces, HasSubstr("another service process is using the database"));
    EXPECT_THAT(traces, HasSubstr(nameOfDatabase(database)));
    EXPECT_THAT(traces, Not(HasSubstr(kPassword)));
  }

  const TemporaryDatabase temporary{GetParam()};
  const std::string database = withPassword(temporary.setting());
};
ON_BOTH_DATABASES(Claim);

TEST_P(Claim, RefusesASecondProcessUntilTheFirstStops) {
  const auto began = std::chrono::steady_clock::now();
  ChildPlatform second(database, /*hold=*/false);
  const int32_t refused = second.result();
  second.release();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  expectRefused(refused, second.traces());

  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  stopPlatform();
  ChildPlatform third(database, /*hold=*/false);
  EXPECT_OK(third.result());
  third.release();
  EXPECT_THAT(third.traces(), Not(HasSubstr("another service process")));
}

TEST_P(Claim, LetsInTheNextProcessWhenTheHolderIsKilled) {
  stopPlatform();
  ChildPlatform holder(database, /*hold=*/true);
  ASSERT_OK(holder.result());
  const int32_t refused = start();
  expectRefused(refused, testing::PrintToString(host.traces.take()));
  // Tools outside the service still read and write.
  SAConnection tool(temporary.setting(), 30s);
  EXPECT_EQ(executeSql(tool, "update tbl_fm_counter set Name = Name"),
            selectNumber(tool, "select count(*) from tbl_fm_counter"));

  holder.kill();
  EXPECT_OK(start());
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
}

using ClaimAcrossServerRestart = HostTest;

// The server drops the claim with its sessions. It is taken again before the next write, unless
// another process has taken it meanwhile.
TEST_F(ClaimAcrossServerRestart, IsTakenAgainBeforeAWriteOrTheWriteIsRefused) {
  const TemporaryCluster server;
  ASSERT_OK(startPlatform({.database = server.setting()}, host.services()));
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  server.stop();
  server.start();
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(2));
  ChildPlatform refused(server.setting(), /*hold=*/false);
  EXPECT_EQ(refused.result(), Result::NoConnection);

  server.stop();
  server.start();
  ChildPlatform other(server.setting(), /*hold=*/true);
  ASSERT_OK(other.result());
  std::vector<AlmRecord_t> alarms{alarmOn(".1")};
  EXPECT_EQ(CurAlmMgr::instance()->raiseAlarms(alarms), Result::WriteFailed);
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("another service process has it")));
  other.kill();
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(3));
}

}  // namespace
}  // namespace Zovoru::test
