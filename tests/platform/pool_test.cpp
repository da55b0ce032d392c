#include "platform/sql/pool.h"

#include <latch>
#include <thread>

#include "platform/sql/guard.h"
#include "platform/sql/thread_limit.h"
#include "platform/tables/rule_relation.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

int32_t countRows(const ConnectionGuard& guard = FMDB_GET_DB_CONNECTION_AND_GUARD) {
  return withConnection(guard, "countRows", Result::SelectFailed, [](SAConnection& db) {
    selectNumber(db, "select count(*) from tbl_fdn");
    return Result::Ok;
  });
}

class Pool : public DatabaseTest {};
ON_BOTH_DATABASES(Pool);

TEST_P(Pool, TimesOutWhenExhaustedAndRecovers) {
  changeSettings([](Settings& changed) { changed.poolTimeOut = 20ms; });
  std::list<FMAutoTransaction> loans;
  for (int i = 0; i < kPoolSize; ++i) loans.emplace_back(CDBMaintain::instance()->GetDBPool(), 30s);
  EXPECT_EQ(countRows(), Result::NoConnection);
  EXPECT_THAT(host.traces.take(), ElementsAre(HasSubstr("Get database connection fail!")));
  loans.pop_back();
  EXPECT_OK(countRows());
}

TEST_P(Pool, GuardGivesTheCallersCodesForNoConnectionAndForAFailedStatement) {
  {
    const DatabaseOutage outage;
    EXPECT_EQ(countRows(FMDB_CONNECTION_GUARD.giving(Result::Fail)), Result::Fail);
    EXPECT_THAT(host.traces.take(), Contains(HasSubstr("FMDB_CONNECTION_GUARD Get database")));
  }
  EXPECT_OK(countRows());
  const FailingStatement second(2);
  EXPECT_OK(countRows());
  EXPECT_EQ(countRows(), Result::SelectFailed);
  EXPECT_THAT(host.traces.take(), ElementsAre(HasSubstr("countRows, database error")));
}

class RuleRelations : public DatabaseTest {};
ON_BOTH_DATABASES(RuleRelations);

TEST_P(RuleRelations, AreKeyedByFamilyAndRule) {
  const auto& relations = *CFuncRuleRelationMgr::instance();
  const FuncRuleRelation_t level{-1, FuncType::AutoAck, ""};
  const FuncRuleRelation_t shield{-1, FuncType::Shield, "owner"};
  EXPECT_OK(withConnection("test", Result::Fail, [&](SAConnection& db) {
    EXPECT_OK(relations.addRecordEx(db, level));
    EXPECT_EQ(relations.addRecordEx(db, {shield, level}), Result::InsertFailed);
    EXPECT_OK(relations.addRecordEx(db, shield));
    return relations.delRecordEx(db,
                                 {{-1, FuncType::AutoAck, "anybody"}, {5, FuncType::Shield, ""}});
  }));

  FuncRuleRelation_t found;
  EXPECT_EQ(relations.queryRecordByRuleID(FuncType::AutoAck, -1, found), Result::RecordNotHeld);
  EXPECT_OK(relations.queryRecordByRuleID(FuncType::Shield, -1, found));
  EXPECT_EQ(found, shield);
}

using PostgresPool = HostTest;

TEST_F(PostgresPool, ReplacesItsConnectionsWhenTheServerComesBack) {
  const TemporaryCluster server;
  ASSERT_OK(startPlatform({.database = server.setting()}, host.services()));
  EXPECT_OK(countRows());
  server.stop();
  for (int i = 0; i <= kPoolSize; ++i) EXPECT_EQ(countRows(), Result::NoConnection);
  server.start();
  EXPECT_OK(countRows());
}

using DatabaseSetting = HostTest;

TEST_F(DatabaseSetting, ThatIsUnusableIsExplainedWithoutItsPassword) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "no database is set"},
      {"/dev/null/fm.db", "unable to open"},
      {":memory:", "not a file"},
      {"mysql://fm:s3cret@localhost/fm", "not a postgresql:// one"},
      {"mysql:fm:s3cret@localhost/fm", "not a postgresql:// one"},
      {"postgresql:fm:s3cret@localhost/fm", "postgresql: URL without \"//\""},
      {"postgres:fm:s3cret@/fm?host=/dev/null", "postgresql: URL without \"//\""},
      {"host=localhost password=s3cret", "key=value"},
      {"dbname=fm password = s3cret", "key=value"},
      {"fm.db password=s3cret", "key=value"},
      {"postgresql://fm:s3cret@/fm?host=/dev/null", "connection to server"},
      {"postgresql://fm:s3%63ret@/fm?host=/dev/null", "connection to server"},
      {"postgresql:///fm?host=/dev/null&password=s3cret", "connection to server"},
      {"postgresql://fm:s3cret%zz@localhost/fm", "malformed"},
      {"postgresql://fm:a@s3cret@localhost/fm", "malformed"},
      {"postgresql://fm:s3cret/a@localhost/fm", "malformed"},
      {"postgresql://fm:5432/s3cret@localhost/fm", "malformed"},
      {"postgresql://fm:p@s3cret/w:rd@%2Fdev%2Fnull/fm", "malformed"},
  };
  for (const auto& [database, reason] : cases) {
    SCOPED_TRACE(database);
    EXPECT_EQ(
        startPlatform({.database = database, .traceLevel = TraceLevel::Debug}, host.services()),
        Result::NoConnection);
    const std::vector<std::string> traces = host.traces.take();
    EXPECT_THAT(traces, Contains(HasSubstr(reason)));
    EXPECT_THAT(traces, testing::Each(Not(HasSubstr("s3cret"))));
    try {
      const SAConnection connection(database, 1s);
      ADD_FAILURE() << "opened";
    } catch (const SAException& error) {
      EXPECT_THAT(error.what(), Not(HasSubstr("s3cret")));
    }
  }
}

using PasswordSetting = HostTest;

// Every trace, at every level, and every error text: with the right password in either place of a
// URL, with a wrong one, with none, and with the server down.
TEST_F(PasswordSetting, NeverShowsThePassword) {
  const TemporaryCluster server("s3cret");
  const std::string plain = server.setting();
  const std::string socket = plain.substr(plain.find("host=") + 5);
  const std::string right = plain + "&password=s3cret";
  const std::string encoded = "postgresql://zovoru:s3%63ret@/postgres?host=" + socket;
  const std::pair<std::string, int32_t> cases[] = {
      {right, Result::Ok},
      {encoded, Result::Ok},
      {right + "&application_name=fm@site", Result::Ok},
      {encoded + "&application_name=fm@site", Result::Ok},
      {plain + "&password=wr0ng", Result::NoConnection},
      {plain, Result::NoConnection}};
  const auto expectNoPassword = [](const auto& texts) {
    EXPECT_THAT(texts,
                testing::Each(testing::AllOf(Not(HasSubstr("s3cret")), Not(HasSubstr("s3%63ret")),
                                             Not(HasSubstr("wr0ng")))));
  };
  const auto tryEach = [&](int32_t expected, const std::string& database) {
    SCOPED_TRACE(database);
    EXPECT_EQ(
        startPlatform({.database = database, .traceLevel = TraceLevel::Debug}, host.services()),
        expected);
    if (expected == Result::Ok) {
      EXPECT_OK(countRows());
    }
    stopPlatform();
    expectNoPassword(host.traces.take());
    try {
      const SAConnection connection(database, 1s);
      EXPECT_EQ(expected, Result::Ok);
      EXPECT_EQ(connection.parameter("password"), "");
    } catch (const SAException& error) {
      expectNoPassword(std::vector<std::string>{error.what()});
    }
  };
  for (const auto& [database, result] : cases) tryEach(result, database);
  server.stop();
  tryEach(Result::NoConnection, right);
  tryEach(Result::NoConnection, encoded);
}

// Keep-alive probes and a bound on requests that the server's host leaves unacknowledged notice a
// server whose host is gone. The URL may set them otherwise, but not the encoding.
TEST(PostgresSession, NoticesAGoneServerByDefaultsThatTheUrlMayChange) {
  const TemporaryDatabase database(Backend::PostgreSQL);
  const auto parameters = [](const SAConnection& connection) {
    std::vector<std::string> values;
    for (const char* keyword :
         {"keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
          "tcp_user_timeout", "connect_timeout", "client_encoding", "user"}) {
      values.push_back(connection.parameter(keyword));
    }
    return values;
  };
  EXPECT_THAT(parameters(SAConnection(database.setting(), 2s)),
              ElementsAre("1", "30", "10", "3", "60000", "2", "UTF8", "zovoru"));
  const std::string own = database.setting() +
                          "&keepalives_idle=5&tcp_user_timeout=0&connect_timeout=9&keepalives=0"
                          "&client_encoding=LATIN1&options=-cstatement_timeout%3D600000";
  SAConnection connection(own, 2s);
  EXPECT_THAT(parameters(connection), ElementsAre("0", "5", "10", "3", "0", "9", "UTF8", "zovoru"));
  // The bound that an operator gives the server's statements.
  EXPECT_EQ(selectNumber(connection,
                         "select extract(epoch from "
                         "current_setting('statement_timeout')::interval)::integer"),
            600);

  // The server's side, which reads 0 on a local socket: whether it was set, and by whom.
  const auto serverSides = [](const std::string& url) {
    SAConnection session(url, 2s);
    SACommand sources(session,
                      "select name || ' ' || source from pg_settings where name like 'tcp%' "
                      "order by name");
    sources.Execute();
    std::vector<std::string> rows;
    while (sources.FetchNext()) rows.push_back(sources.Field(1).asString());
    return rows;
  };
  EXPECT_THAT(serverSides(database.setting()),
              ElementsAre("tcp_keepalives_count session", "tcp_keepalives_idle session",
                          "tcp_keepalives_interval session", "tcp_user_timeout session"));
  EXPECT_THAT(serverSides(database.setting() + "&options=-ctcp_keepalives_idle%3D5"),
              ElementsAre("tcp_keepalives_count session", "tcp_keepalives_idle client",
                          "tcp_keepalives_interval session", "tcp_user_timeout session"));
}

TEST(Limiter, BoundsThreadsPerSourceAndLetsThoseInsideEnterAgain) {
  constexpr size_t kPlaces = CFMThreadLimitSingle::kThreadsPerSource;
  std::atomic<size_t> inside = 0;
  std::latch full(kPlaces);
  std::atomic<size_t> entered = 0;
  std::vector<std::jthread> threads;
  for (size_t i = 0; i < 4 * kPlaces; ++i) {
    threads.emplace_back([&] {
      const CFMThreadLimitSingle limit("source", 1);
      EXPECT_LE(++inside, kPlaces);
      if (entered++ < kPlaces) full.arrive_and_wait();
      const CFMThreadLimitSingle again("source", 2);
      std::this_thread::yield();
      --inside;
    });
  }
}

}  // namespace
}  // namespace Zovoru::test
