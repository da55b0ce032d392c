// The operations that write alarms, events and their comments and synchronise them, with one of
// their allocations failing: within a bounded number of rounds, each one just after a commit and
// others spread over the rest.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <tuple>

#include "platform/sql/internal/observers.h"
#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

// How many allocations a sweep fails: those right after each commit, where what is stored has
// still to be held and announced, and rounds spread over the others.
struct Rounds {
  int64_t afterEachCommit;
  int64_t spread;
};
constexpr Rounds kRecordRounds{.afterEachCommit = 48, .spread = 24};
// The rule managers allocate little before their commit, and hold few items after it.
constexpr Rounds kRuleRounds{.afterEachCommit = 24, .spread = 12};
// A run may allocate a little less or more than the one that was counted, as containers that live
// on grow; the last round fails none.
constexpr int64_t kDrift = 64;

// What the host heard: the alarms handed to mediation and the notices of the event sink.
using Heard = std::multiset<std::string>;

// Which allocations to fail, in order, and last one beyond them all.
std::vector<int64_t> roundsOf(int64_t allocations, const std::vector<int64_t>& commits,
                              const Rounds& bounds) {
  std::set<int64_t> rounds{allocations + kDrift};
  for (const int64_t commit : commits) {
    const int64_t end = std::min(allocations, commit + bounds.afterEachCommit);
    for (int64_t nth = commit + 1; nth <= end; ++nth) rounds.insert(nth);
  }
  const int64_t step = std::max<int64_t>(1, allocations / bounds.spread);
  for (int64_t nth = 1; nth <= allocations; nth += step) rounds.insert(nth);
  return {rounds.begin(), rounds.end()};
}

class FailedAllocations : public SystemTest,
                          public testing::WithParamInterface<std::tuple<Change, Backend>> {
 protected:
  void SetUp() override { startWithStock(std::get<Backend>(GetParam())); }

  virtual Rounds bounds() const { return kRecordRounds; }

  void sweep();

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
  // does nothing instead, and a retry that finds some of the items done already says so.
  void expectRetryCompletes(const State& failed, const Heard& heardBefore) {
    const int32_t retried = runFailing(0);
    Heard all = heardBefore;
    all.merge(heard());
    const State now = state();
    if (retried != Result::Ok && (retried != Result::Partial || sameAs(now, failed))) {
      EXPECT_THAT(differences(now, failed), IsEmpty()) << "the retry gave " << retried;
      EXPECT_EQ(all, heardBefore) << "what the host heard on the retry that gave " << retried;
      return;
    }
    if (sameAs(now, after) || !renumbers()) {
      EXPECT_THAT(differences(now, after, change.followUp), IsEmpty()) << "after the retry";
    } else {
      EXPECT_EQ(numbersLeftOut(now.stored), numbersLeftOut(after.stored)) << "after the retry";
      EXPECT_EQ(numbersLeftOut(now.reported), numbersLeftOut(after.reported)) << "after the retry";
    }
    if (renumbers() && !retellsOnRetry()) {
      EXPECT_EQ(numbersLeftOut(all), numbersLeftOut(heardClean))
          << "what the host heard over the failure and the retry";
    } else if (retellsOnRetry()) {
      EXPECT_TRUE(std::ranges::includes(numbersLeftOut(all), numbersLeftOut(heardClean)))
          << "what the host heard over the failure and the retry";
    } else {
      EXPECT_EQ(all, heardClean) << "what the host heard over the failure and the retry";
    }
  }

  static bool sameAs(const State& found, const State& expected) {
    return differences(found, expected).empty();
  }

  // Whether an item that a failed run added may get another number on the retry, as a rule's id
  // comes from a counter before its commit.
  virtual bool renumbers() const { return false; }
  // Whether a retry tells again of what the failed run had changed and told, as an update of a
  // rule to the form that it has does.
  virtual bool retellsOnRetry() const { return false; }

  // The items with each number in their names and texts left out, as a multiset.
  template <class Lines>
  static std::multiset<std::string> numbersLeftOut(const Lines& lines) {
    std::multiset<std::string> left;
    const auto without = [](const std::string& text) {
      std::string kept;
      for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) kept += c;
      }
      return kept;
    };
    for (const auto& line : lines) {
      if constexpr (std::is_same_v<std::decay_t<decltype(line)>, std::string>) {
        left.insert(without(line));
      } else {
        left.insert(without(line.first) + " = " + without(line.second));
      }
    }
    return left;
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
  bool onlyAnswers = false;
  State before;
  State after;  // When nothing fails.
  Heard heardClean;
};

// Memory that fails between taking a rule's id and its commit leaves that id unused, which is
// harmless; an update or delete of several rules in which some took effect is retried whole.
class FailedRuleAllocations : public FailedAllocations {
 protected:
  Rounds bounds() const override { return kRuleRounds; }
  bool renumbers() const override { return true; }
  bool retellsOnRetry() const override { return change.promise == Promise::ItemByItem; }
};

// The other changes of the rule managers answer, and let no exception out; what they hold and tell
// after a commit that memory runs out behind may still lag behind the tables until a restart.
class FailedAllocationsAnswered : public FailedRuleAllocations {
 protected:
  void SetUp() override {
    FailedRuleAllocations::SetUp();
    onlyAnswers = true;
  }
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

// The changes of the rule managers, the groups, the knowledge, the templates, the names and the
// attributes of synchronisation whose hold after the commit cannot fail.
const std::set<std::string> kHoldingCommitted{"ShieldAdd",
                                              "ADMCAdd",
                                              "ADMCReplace",
                                              "NameGroupAdd",
                                              "NameGroupUpdate",
                                              "NameGroupsDeleteAtOnce",
                                              "ObjectGroupUpdate",
                                              "ObjectGroupDelete",
                                              "ObjectGroupsDeleteAtOnce",
                                              "NameGroupDelete",
                                              "ObjectGroupAdd",
                                              "NorthboundAdd",
                                              "ShieldUpdate",
                                              "ShieldDelMO",
                                              "NorthboundUpdate",
                                              "NorthboundDelMO",
                                              "AutoAckAdd",
                                              "AutoAckUpdate",
                                              "AutoAckDelete",
                                              "AutoAckDelMO",
                                              "AutoAckLevelsAndParameters",
                                              "AutoAckMode",
                                              "KnowledgeAdd",
                                              "KnowledgeReplace",
                                              "KnowledgeDelete",
                                              "NameGroupsUpdate",
                                              "NameGroupsDelete",
                                              "TemplateAdd",
                                              "TemplateRename",
                                              "TemplateDelete",
                                              "TemplateUnshare",
                                              "TemplateAutoLoad",
                                              "TemplateAutoOpen",
                                              "TemplateAddition",
                                              "TemplateLastFlag",
                                              "NamesStoreBase",
                                              "NamesMerge",
                                              "SyncAttributesDelMO",
                                              "ObjectGroupsDelMO"};

std::vector<Change> ruleChanges(bool holdingCommitted) {
  std::vector<Change> changes;
  for (const char* named : {"Shield", "Northbound", "AutoAck", "Redefine", "ADMC", "Knowledge",
                            "NameGroup", "ObjectGroup", "Template", "Names", "SyncAttributes"}) {
    for (Change& change : changesNamed(named)) {
      if (kHoldingCommitted.contains(change.name) == holdingCommitted) {
        changes.push_back(std::move(change));
      }
    }
  }
  return changes;
}

const auto nameOfTest = [](const auto& test) {
  return std::get<Change>(test.param).name + "_" +
         testing::PrintToString(std::get<Backend>(test.param));
};

INSTANTIATE_TEST_SUITE_P(, FailedAllocations,
                         testing::Combine(testing::ValuesIn(recordChanges()),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         nameOfTest);

INSTANTIATE_TEST_SUITE_P(, FailedRuleAllocations,
                         testing::Combine(testing::ValuesIn(ruleChanges(true)),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         nameOfTest);

INSTANTIATE_TEST_SUITE_P(, FailedAllocationsAnswered,
                         testing::Combine(testing::ValuesIn(ruleChanges(false)),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         nameOfTest);

void FailedAllocations::sweep() {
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

  for (const int64_t nth : roundsOf(allocations, commits.seen, bounds())) {
    if (HasFailure()) break;
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
    backToStock();
    heard();
    bool failed = false;
    const int32_t result = runFailing(nth, &failed);
    if (nth > allocations) {
      ASSERT_FALSE(failed) << "the run allocates more than the counted one";
    }
    if (onlyAnswers) {
      restart();
      continue;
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

TEST_P(FailedAllocations, LoseNothingAndRepeatNothing) { sweep(); }

TEST_P(FailedRuleAllocations, LoseNothingAndRepeatNothing) { sweep(); }

TEST_P(FailedAllocationsAnswered, LetNothingOut) { sweep(); }

// Every change under a lasting limit, from its nth allocation on, as when the process has reached
// its memory limit: it answers, ends nothing, and what it calls Ok is stored and held.
class AllocationLimits : public FailedAllocations {};

// The run of the task sets the task up first, which the change itself asserts.
std::vector<Change> changesButTheTask() {
  std::vector<Change> changes = allChanges();
  std::erase_if(changes, [](const Change& change) { return change.name == "SyncTask"; });
  return changes;
}

INSTANTIATE_TEST_SUITE_P(, AllocationLimits,
                         testing::Combine(testing::ValuesIn(changesButTheTask()),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         nameOfTest);

TEST_P(AllocationLimits, AnswerAndEndNothing) {
  backToStock();
  before = state();
  ASSERT_OK(runFailing(0));
  restart();
  backToStock();
  commits.record = true;
  ASSERT_OK(runFailing(0));
  commits.record = false;
  const int64_t allocations = FailingAllocation::seen();
  after = state();
  restart();
  for (const int64_t nth :
       roundsOf(allocations, commits.seen, {.afterEachCommit = 8, .spread = 16})) {
    if (HasFailure() || nth > allocations) break;
    SCOPED_TRACE("from allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
    backToStock();
    int32_t result = Result::Fail;
    {
      const AllocationLimit limit(nth);
      EXPECT_NO_THROW(result = change.run());
    }
    if (result == Result::Ok && change.promise != Promise::AlwaysOk &&
        change.promise != Promise::OkFromMemory) {
      EXPECT_THAT(differences(state(), after, change.followUp), IsEmpty()) << "Ok, but not stored";
    }
    restart();
  }
}

}  // namespace
}  // namespace Zovoru::test
