// Every operation that writes, with the answer to its first, second, ... commit lost after the
// database has committed, and with commits that the database may or may not have taken when they
// failed.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <tuple>

#include "tests/support/trace_seam.h"
#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

class LostCommitAnswers : public SystemTest,
                          public testing::WithParamInterface<std::tuple<Change, Backend>> {
 protected:
  void SetUp() override { startWithStock(std::get<Backend>(GetParam())); }

  void sweep(bool knowable);

  const Change& change = std::get<Change>(GetParam());
};

INSTANTIATE_TEST_SUITE_P(, LostCommitAnswers,
                         testing::Combine(testing::ValuesIn(allChanges()),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         [](const auto& test) {
                           return std::get<Change>(test.param).name + "_" +
                                  testing::PrintToString(std::get<Backend>(test.param));
                         });

// What is held is what a restart loads, and a retry of an add that has committed adds nothing:
// whether the database tells that it has committed or nobody can tell.
void LostCommitAnswers::sweep(bool knowable) {
  backToStock();
  int commits = 0;
  {
    const LostCommitAnswer counting(0);
    ASSERT_OK(change.run());
    commits = counting.seen();
  }
  const State after = state();
  const bool refusesRetry = change.run() != Result::Ok && stored() == after.stored;

  for (int nth = 1; nth <= commits && !HasFailure(); ++nth) {
    SCOPED_TRACE("commit " + std::to_string(nth) + " of " + std::to_string(commits));
    backToStock();
    int32_t result = 0;
    {
      std::optional<LostCommitAnswer> lost;
      std::optional<UnknownCommitOutcome> unknown;
      knowable ? lost.emplace(nth) : unknown.emplace(nth);
      result = change.run();
      ASSERT_TRUE(knowable ? lost->happened() : unknown->happened());
    }
    const State now = state();
    // Where the database can tell, the change goes on, on a connection that works.
    if (knowable) {
      EXPECT_EQ(result, Result::Ok);
    }
    if (result == Result::Ok) {
      EXPECT_THAT(differences(now, after, change.followUp), IsEmpty());
    }
    if (refusesRetry && now.stored == after.stored) {
      EXPECT_NE(change.run(), Result::Ok) << "the retry";
      EXPECT_THAT(differences(state(), after), IsEmpty()) << "the retry";
    }

    const Picture running = reported();
    restart();
    if (change.promise != Promise::OkFromMemory) {
      EXPECT_THAT(differences(reported(), running), IsEmpty()) << "after a restart";
    }
  }
}

TEST_P(LostCommitAnswers, LeaveMemoryAsTheTablesAre) { sweep(/*knowable=*/true); }

TEST_P(LostCommitAnswers, LeaveMemoryAsTheTablesAreWhenNobodyKnows) { sweep(/*knowable=*/false); }

// The answer to a commit is lost as the server crashes, and the server is back only after the
// first question whether the transaction has committed has failed: the operation still answers as
// the server has decided.
class ServerRestartAtCommit : public SystemTest {
 protected:
  void SetUp() override { startWithStock(server.setting()); }

  const TemporaryCluster server;
};

TEST_F(ServerRestartAtCommit, AnswersAsTheServerDecided) {
  for (const Change& change : allChanges()) {
    SCOPED_TRACE(change.name);
    backToStock();
    {
      const LostCommitAnswer counting(0);
      ASSERT_OK(change.run());
      if (counting.seen() == 0) continue;
    }
    const State after = state();
    backToStock();

    const auto seam = std::make_shared<TraceSeam>("; asking again", [&] { server.start(); });
    const auto logger = std::make_shared<spdlog::logger>("seam", seam);
    setTraceLogger(logger);
    int32_t result = 0;
    {
      const LostCommitAnswer lost(1, [&] { server.crash(); });
      result = change.run();
      ASSERT_TRUE(lost.happened());
    }
    installHostServices(host.services());
    if (!seam->happened()) server.start();
    EXPECT_TRUE(seam->happened()) << "asked again";
    EXPECT_EQ(result, Result::Ok);
    EXPECT_THAT(differences(state(), after, change.followUp), IsEmpty());
    if (HasFailure()) break;
  }
}

// On SQLite a commit that fails as the disk does may have left its frames in the log, where the
// next process finds them. The operation answers as that process finds the tables.
class FailedLogSync : public SystemTest {
 protected:
  void SetUp() override { startWithStock(Backend::SQLite); }

  // Another process runs the change with the nth commit failing, and is killed after it.
  int32_t runInKilledHost(const Change& change, int nth) {
    stopPlatform();  // No thread and no connection may cross the fork.
    std::array<int, 2> ends{};
    EXPECT_EQ(pipe(ends.data()), 0);
    const pid_t child = fork();
    if (child == 0) {
      FailingLogSync::prepare();
      start();
      reported();
      int32_t result = 0;
      {
        const FailingLogSync failing(nth);
        result = change.run();
        if (!failing.happened()) result = kNoFault;
      }
      if (write(ends[1], &result, sizeof result) != sizeof result) _exit(1);
      kill(getpid(), SIGKILL);
      _exit(1);
    }
    close(ends[1]);
    int32_t result = kNoFault;
    EXPECT_EQ(read(ends[0], &result, sizeof result), sizeof result);
    close(ends[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(testing::KilledBySignal(SIGKILL)(status)) << "status " << status;
    start();
    return result;
  }

  static constexpr int32_t kNoFault = -1;
};

// A change that commits no transaction (single statements that commit each) is passed over.
TEST_F(FailedLogSync, AnswersAsTheNextProcessFindsTheTables) {
  int faulted = 0;
  for (const Change& change : allChanges()) {
    if (change.promise != Promise::AllOrNothing) continue;
    SCOPED_TRACE(change.name);
    backToStock();
    const State before = state();
    ASSERT_OK(change.run());
    const State after = state();
    backToStock();

    const int32_t result = runInKilledHost(change, 1);
    if (result == kNoFault) continue;
    ++faulted;
    if (result == Result::Ok) {
      EXPECT_THAT(differences(state(), after, change.followUp), IsEmpty());
    } else {
      EXPECT_THAT(differences(stored(), before.stored), IsEmpty()) << "answered " << result;
      EXPECT_OK(change.run()) << "the retry";
      EXPECT_THAT(differences(state(), after, change.followUp), IsEmpty()) << "the retry";
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(faulted, 20);
}

}  // namespace
}  // namespace Zovoru::test
