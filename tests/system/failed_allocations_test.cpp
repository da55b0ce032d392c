// The operations that write alarms, events and their comments and synchronise them, with one of
// their allocations failing: within a bounded number of rounds, each one just after a commit and
// others spread over the rest.
#include <algorithm>
#include <set>
#include <tuple>

#include "platform/sql/driver.h"
#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

// Allocations after each commit, where what is stored has still to be held and announced.
constexpr int64_t kAfterEachCommit = 48;
// Rounds spread over the other allocations.
constexpr int64_t kSpread = 24;
// A run may allocate a little less or more than the one that was counted, as containers that live
// on grow; the last round fails none.
constexpr int64_t kDrift = 64;

// What the host heard: the alarms handed to mediation and the notices of the event sink.
using Heard = std::multiset<std::string>;

// Which allocations to fail, in order, and last one beyond them all.
std::vector<int64_t> roundsOf(int64_t allocations, const std::vector<int64_t>& commits) {
  std::set<int64_t> rounds{allocations + kDrift};
  for (const int64_t commit : commits) {
    const int64_t end = std::min(allocations, commit + kAfterEachCommit);
    for (int64_t nth = commit + 1; nth <= end; ++nth) rounds.insert(nth);
  }
  const int64_t step = std::max<int64_t>(1, allocations / kSpread);
  for (int64_t nth = 1; nth <= allocations; nth += step) rounds.insert(nth);
  return {rounds.begin(), rounds.end()};
}

class FailedAllocations : public SystemTest,
                          public testing::WithParamInterface<std::tuple<Change, Backend>> {
 protected:
  void SetUp() override { startWithStock(std::get<Backend>(GetParam())); }

  // Runs the change with its nth allocation failing, if nth is above 0. No exception may leave it.
  int32_t runFailing(int64_t nth, bool* failed = nullptr) {
    const FailingAllocation failing(nth);
    int32_t result = Result::Fail;
    EXPECT_NO_THROW(result = change.run());
    if (failed) *failed = failing.happened();
    return result;
  }

  Heard heard() {
    Heard lines;
    for (const AlmRecordList& batch : host.mediation.batches.take()) {
      for (const AlmRecord_t& alarm : batch) {
        lines.insert(joined("mediation", alarm.NE.FDN, alarm.LogId, alarm.AlarmInfo.AlarmID,
                            alarm.AgentCsn, alarm.IsCleared));
      }
    }
    for (const NameValueEvent& event : host.events.nameValues.take()) {
      std::string line = joined("notice", event.SourceClass, event.Name, event.Kind);
      for (const auto& [name, value] : event.Values) line += joined(name, value);
      lines.insert(line);
    }
    for (const auto& [code, names] : host.events.alarmNames.take()) {
      lines.insert(joined("names", code, names.size()));
    }
    return lines;
  }

  void expectPromiseKept(int32_t result, const State& now) const {
    if (result == Result::Ok) {
      EXPECT_THAT(differences(now, after, change.followUp), IsEmpty()) << "Ok, but not stored";
    } else if (result == Result::Partial) {
      // A batch names the records that failed, which may share an item with stored ones. The retry
      // has to complete it.
    } else if (change.promise == Promise::AllOrNothing) {
      EXPECT_THAT(differences(now, before), IsEmpty()) << "the result is " << result;
    } else {
      EXPECT_THAT(halfChanged(now, before, after, change.followUp), IsEmpty())
          << "the result is " << result;
    }
  }

  // A failed change that the host repeats once memory suffices stores and announces what one clean
  // run does, nothing twice and nothing left out. A timed synchronisation that has had its turn
  // does nothing instead.
  void expectRetryCompletes(const State& failed, const Heard& heardBefore) {
    const int32_t retried = runFailing(0);
    Heard all = heardBefore;
    all.merge(heard());
    if (retried != Result::Ok) {
      EXPECT_THAT(differences(state(), failed), IsEmpty()) << "the retry gave " << retried;
      EXPECT_EQ(all, heardBefore) << "what the host heard on the retry that gave " << retried;
      return;
    }
    EXPECT_THAT(differences(state(), after, change.followUp), IsEmpty()) << "after the retry";
    EXPECT_EQ(all, heardClean) << "what the host heard over the failure and the retry";
  }

  // How many allocations came before each commit of the run that is counted. The observer is there
  // in every run, so that all allocate alike.
  struct Commits {
    Commits() {
      seen.reserve(kMaxCommits);
      setStatementObserver([this](std::string_view sql) {
        if (record && sql.starts_with("commit") && seen.size() < kMaxCommits) {
          seen.push_back(FailingAllocation::seen());
        }
      });
    }
    ~Commits() { setStatementObserver({}); }
    Commits(const Commits&) = delete;
    Commits& operator=(const Commits&) = delete;

    static constexpr size_t kMaxCommits = 1024;
    bool record = false;
    std::vector<int64_t> seen;
  } commits;

  const Change& change = std::get<Change>(GetParam());
  State before;
  State after;  // When nothing fails.
  Heard heardClean;
};

// The run of the task sets the task up first, which the change itself asserts; the attributes of
// synchronisation are rules of their own.
std::vector<Change> recordChanges() {
  std::vector<Change> changes;
  for (const char* named : {"Comment", "Alarms", "Events", "Sync"}) {
    for (Change& change : changesNamed(named)) {
      if (change.name != "SyncTask" && !change.name.starts_with("SyncAttributes")) {
        changes.push_back(std::move(change));
      }
    }
  }
  return changes;
}

INSTANTIATE_TEST_SUITE_P(, FailedAllocations,
                         testing::Combine(testing::ValuesIn(recordChanges()),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         [](const auto& test) {
                           return std::get<Change>(test.param).name + "_" +
                                  testing::PrintToString(std::get<Backend>(test.param));
                         });

TEST_P(FailedAllocations, LoseNothingAndRepeatNothing) {
  backToStock();
  before = state();
  // The first run may fill caches, and each round starts after a restart, so the run that is
  // counted comes second, after a restart.
  ASSERT_OK(runFailing(0));
  restart();
  backToStock();
  heard();
  commits.record = true;
  ASSERT_OK(runFailing(0));
  commits.record = false;
  const int64_t allocations = FailingAllocation::seen();
  heardClean = heard();
  after = state();
  ASSERT_NE(after.stored, before.stored);
  restart();

  for (const int64_t nth : roundsOf(allocations, commits.seen)) {
    if (HasFailure()) break;
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
    backToStock();
    heard();
    bool failed = false;
    const int32_t result = runFailing(nth, &failed);
    if (nth > allocations) {
      ASSERT_FALSE(failed) << "the run allocates more than the counted one";
    }
    const State now = state();
    const Heard heardNow = heard();
    expectPromiseKept(result, now);
    if (result == Result::Ok) {
      EXPECT_EQ(heardNow, heardClean) << "what the host heard";
    } else if (change.promise != Promise::AlwaysOk && change.promise != Promise::OkFromMemory) {
      expectRetryCompletes(now, heardNow);
    }
    const State last = state();
    restart();
    EXPECT_THAT(differences(reported(), last.reported), IsEmpty()) << "after a restart";
  }
}

}  // namespace
}  // namespace Zovoru::test
