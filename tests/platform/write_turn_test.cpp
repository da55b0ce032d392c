// How long a write waits for its turn in the database.
#include <future>
#include <latch>

#include "platform/sql/guard.h"
#include "platform/sql/pool.h"
#include "platform/store/current_alarms.h"
#include "platform/tables/fdn_ids.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"
#include "tests/support/stuck_proxy.h"
#include "tests/support/trace_seam.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWaitingOn =
    "a write of this service has held the turn to write longer than poolTimeOut; waiting until it "
    "ends";

// Counts down a latch each time a line ending in `line` is traced, and runs `then` at the next.
class CountingSeam : public spdlog::sinks::base_sink<std::mutex> {
 public:
  CountingSeam(std::string line, std::latch& latch, std::function<void()> then)
      : m_line(std::move(line)), m_latch(latch), m_then(std::move(then)) {}

 private:
  void sink_it_(const spdlog::details::log_msg& message) override {
    if (!std::string_view(message.payload.data(), message.payload.size()).ends_with(m_line)) return;
    if (!m_latch.try_wait()) {
      m_latch.count_down();
    } else if (const auto then = std::exchange(m_then, {})) {
      then();
    }
  }
  void flush_() override {}

  const std::string m_line;
  std::latch& m_latch;
  std::function<void()> m_then;
};

void traceTo(std::shared_ptr<spdlog::sinks::sink> sink) {
  const auto logger = std::make_shared<spdlog::logger>("seam", std::move(sink));
  logger->set_level(spdlog::level::debug);
  setTraceLevel(TraceLevel::Debug);
  setTraceLogger(logger);
}

int32_t touchCounters() {
  return withTransaction("writer", Result::WriteFailed, [](SAConnection& db) {
    executeSql(db, "update tbl_fm_counter set Name = Name");
    return Result::Ok;
  });
}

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

// Writers that queue behind a long write hold no connection: a read goes on beside them, and so
// does a raise, which waits for its turn and gets it once the write has ended.
TEST_P(WriteTurn, WritersQueuedBehindALongWriteLeaveTheConnectionsToReaders) {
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
  // As many as the pool has connections beside the holder's, from two sources of requests.
  constexpr int kWriters = kPoolSize - 1;
  std::latch queued(kWriters);
  traceTo(std::make_shared<CountingSeam>(kWaitingOn, queued, [&] { release.set_value(); }));
  std::vector<std::future<int32_t>> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.push_back(std::async(std::launch::async, [i] {
      if (i % 2 == 0) return touchCounters();
      int32_t id = 0;
      return CFdnManager::instance()->GetFdnId(".9." + std::to_string(i), id);
    }));
  }
  queued.wait();

  EXPECT_THAT(sql("select count(*) from tbl_cur_alm"), ElementsAre("0"));
  // Its wait lets the holder commit.
  EXPECT_OK(raise());
  EXPECT_OK(holder.get());
  for (auto& writer : writers) EXPECT_OK(writer.get());
  installHostServices(host.services());
  EXPECT_THAT(sql("select count(*) from tbl_cur_alm"), ElementsAre("1"));
}

// A write on another connection from a thread that holds the turn, as from a host's callback
// under a write, would wait for itself: it is refused at once.
TEST_P(WriteTurn, IsRefusedAtOnceToAThreadThatHoldsItAlready) {
  changeSettings([](Settings& changed) { changed.poolTimeOut = 5s; });
  ASSERT_NO_FATAL_FAILURE(restart());
  const auto started = std::chrono::steady_clock::now();
  int32_t nested = Result::Ok;
  EXPECT_OK(withTransaction("outer", Result::WriteFailed, [&](SAConnection& db) {
    executeSql(db, "update tbl_fm_counter set Name = Name");
    nested = touchCounters();
    return Result::Ok;
  }));
  EXPECT_EQ(nested, Result::WriteFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, settings()->poolTimeOut);
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("holds the turn to write already")));
  EXPECT_OK(touchCounters());
}

// A server behind a proxy that stops passing anything on, while the kernel still acknowledges,
// never answers a COMMIT. The round trip's limit ends the wait, and the session on the server, so
// that the outcome is known, the writers behind it go on, and the stop returns.
class StuckServer : public DatabaseTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DatabaseTest::SetUp());
    m_proxy.emplace(settings()->database);
    changeSettings([&](Settings& changed) {
      changed.database = m_proxy->setting() + "&options=-cstatement_timeout%3D200";
      changed.poolTimeOut = 100ms;
    });
    ASSERT_NO_FATAL_FAILURE(restart());
  }

  void TearDown() override {
    stopPlatform();
    m_proxy.reset();
  }

  // Raises an alarm on its own thread, whose commit is held; returns once it is.
  std::future<int32_t> raiseWithCommitHeld(const std::string& ne) {
    std::latch held(1);
    m_proxy->holdNext("commit", [&] { held.count_down(); });
    auto raising = std::async(std::launch::async, [ne] {
      std::vector<AlmRecord_t> alarms{alarmOn(ne)};
      return CurAlmMgr::instance()->raiseAlarms(alarms);
    });
    held.wait();
    return raising;
  }

  std::optional<StuckProxy> m_proxy;
};
ON_ONE_DATABASE(StuckServer, Backend::PostgreSQL);

TEST_P(StuckServer, LeavesTheWritersBehindTheCommitAndTheStopABound) {
  auto stuck = raiseWithCommitHeld(".1");
  std::vector<AlmRecord_t> alarms{alarmOn(".2")};
  EXPECT_OK(CurAlmMgr::instance()->raiseAlarms(alarms));
  // The commit never reached the server, which has undone the transaction.
  EXPECT_EQ(stuck.get(), Result::WriteFailed);
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("no answer from the server within 300 ms")));
  EXPECT_THAT(sql("select count(*) from tbl_cur_alm"), ElementsAre("1"));

  auto stuckAtStop = raiseWithCommitHeld(".3");
  stopPlatform();
  EXPECT_EQ(stuckAtStop.get(), Result::WriteFailed);
  ASSERT_NO_FATAL_FAILURE(restart());
  EXPECT_THAT(sql("select count(*) from tbl_cur_alm"), ElementsAre("1"));
}

}  // namespace
}  // namespace Zovoru::test
