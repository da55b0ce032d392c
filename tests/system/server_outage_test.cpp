// PostgreSQL stopped and started under a running host.
#include <list>
#include <map>

#include "fm/query_task.h"
#include "fm/statistic.h"
#include "platform/sql/pool.h"
#include "tests/support/records.h"
#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

class ServerOutage : public SystemTest {
 protected:
  // The cluster is a member of this class, so it exists only after the base has been constructed;
  // the host can therefore start here but not in a base constructor.
  void SetUp() override { startWithStock(server.setting()); }

  // Callers that take turns all get the same connection, so this borrows them all at once.
  static void useEveryConnection() {
    // The loans stay in the list until the function returns, which forces the pool to hand out a
    // different connection each time. A list also never moves its elements as it grows.
    std::list<FMAutoTransaction> loans;
    while (loans.size() < kPoolSize) {
      loans.emplace_back(CDBMaintain::instance()->GetDBPool(), settings()->poolTimeOut);
      EXPECT_EQ(selectNumber(*loans.back().getConn(), "select 1"), 1);
    }
  }

  // Each log type has the window of its own number.
  static int32_t open(char logType, const ClientOPInfo_t& client = kAlice) {
    // The count is required by the call but of no interest here.
    int32_t count = 0;
    return g_AlarmQueryTask->QueryAlm(TargetConditionCode(logType), client.SessionID, logType, {},
                                      0, count);
  }

  // Leaves the records in the member `page`, where the next read replaces them.
  int32_t readPage(char logType) {
    BufferInfo_t info;
    return g_AlarmQueryTask->Query(0, 100, kAlice.SessionID, logType, page, info, 0);
  }

  static int32_t countByLevel() {
    StatItemRec_t record;
    StatItemIds items;
    return CAlmStatistic::Instance()->Statistic(kAlice.UserID, {.AlarmLevel = 1}, {}, record, items,
                                                0);
  }

  static void expectEveryChangeToFail() {
    for (const Change& change : allChanges()) {
      // Such a change would forget its items in memory while the database keeps them, and the
      // later comparison with the state before the outage would then fail.
      if (change.promise == Promise::OkFromMemory) continue;
      const int32_t result = change.run();
      // Ok is expected from the AlwaysOk changes and from no others.
      EXPECT_EQ(result == Result::Ok, change.promise == Promise::AlwaysOk) << change.name;
      EXPECT_NE(result, Result::Partial) << change.name;
    }
  }

  // Compares what the managers say before and after a restart, so memory that has drifted from the
  // database shows up as a difference.
  void expectSameAfterRestart() {
    const Picture running = reported();
    restart();
    EXPECT_THAT(differences(reported(), running), IsEmpty());
  }

  const TemporaryCluster server;
  AlmRecordList page;
};

TEST_F(ServerOutage, FailsEveryChangeMeanwhileAndKeepsOpenQueries) {
  using namespace LogCategory;
  const State before = state();
  std::map<char, AlmRecordList> pages;
  // The three queries stay open side by side because each log type has its own window.
  for (const char logType : {CurrentAlarms, HistoryAlarms, Events}) {
    ASSERT_OK(open(logType));
    ASSERT_OK(readPage(logType));
    ASSERT_THAT(page, Not(IsEmpty()));
    pages[logType] = page;
  }
  // Fills the pool with open connections before the stop, so that the calls below meet broken ones
  // rather than an empty pool.
  useEveryConnection();

  server.stop();
  expectEveryChangeToFail();
  EXPECT_NE(countByLevel(), Result::Ok);
  // Bob has no query open yet, so this one would have to be started without the server.
  EXPECT_NE(open(HistoryAlarms, kBob), Result::Ok);
  EXPECT_NE(readPage(HistoryAlarms), Result::Ok);
  EXPECT_NE(readPage(Events), Result::Ok);
  // The page of current alarms still comes while the server is down, unlike the other two.
  EXPECT_OK(readPage(CurrentAlarms));

  server.start();
  for (const auto& [logType, records] : pages) {
    // The queries are not opened again: the windows from before the outage must go on with the
    // same records.
    EXPECT_OK(readPage(logType));
    EXPECT_EQ(page, records) << int{logType};
  }
  EXPECT_OK(countByLevel());
  EXPECT_THAT(differences(state(), before), IsEmpty());
  host.clock.advance(std::chrono::days(1));  // The timed synchronisation has had its turn.
  for (const Change& change : allChanges()) EXPECT_OK(change.run()) << change.name;
  expectSameAfterRestart();
}

TEST_F(ServerOutage, InMidTransactionLeavesNoPartOfIt) {
  const State before = state();
  const Change addRules = changesNamed("ShieldAdd").front();
  useEveryConnection();
  {
    // The server is back up before the statement goes on, so what fails the call is the loss of
    // its session, not an absent server.
    const BeforeStatement outage("insert into tbl_alarm_shield_rule", 2, [&] {
      server.stop();
      server.start();
    });
    EXPECT_NE(addRules.run(), Result::Ok);
    EXPECT_TRUE(outage.happened());
  }
  useEveryConnection();  // The idle ones have broken too, and nobody has noticed yet.
  EXPECT_THAT(differences(state(), before), IsEmpty());
  // The very same rules go in now; a remnant of the first attempt could have them refused as
  // duplicates, as in the next test.
  EXPECT_OK(addRules.run());
  expectSameAfterRestart();
}

// The server goes while it commits, so nobody can tell the caller whether it has committed.
TEST_F(ServerOutage, RefusesARetryOfAnAddThatCommittedUnbeknownst) {
  const Change addRules = changesNamed("ShieldAdd").front();
  useEveryConnection();
  {
    const LostCommitAnswer lost(1, [&] { server.stop(); });
    EXPECT_NE(addRules.run(), Result::Ok);
    EXPECT_TRUE(lost.happened());
  }
  server.start();
  useEveryConnection();
  // The local variable hides the method of the same name, hence the qualified calls.
  const Picture stored = SystemTest::stored();
  // The refusal shows that the first attempt was stored although its caller was told otherwise.
  EXPECT_EQ(addRules.run(), Result::DuplicateRule);
  EXPECT_EQ(SystemTest::stored(), stored);
}

TEST_F(ServerOutage, HoldsWhatARaiseCommittedUnbeknownstOnceTheServerIsBack) {
  const Change raise = changesNamed("AlarmsRaise").front();
  const State before = state();
  useEveryConnection();
  {
    const LostCommitAnswer lost(1, [&] { server.stop(); });
    EXPECT_NE(raise.run(), Result::Ok);
    EXPECT_TRUE(lost.happened());
  }
  server.start();
  useEveryConnection();
  EXPECT_THAT(differences(state(), before), Not(IsEmpty())) << "the raise has committed";
  // The running host must already report the raise that it took for failed, or the restart would
  // bring up something new.
  expectSameAfterRestart();
}

}  // namespace
}  // namespace Zovoru::test
