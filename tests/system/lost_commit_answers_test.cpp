// Every operation that writes, with the answer to its first, second, ... commit lost after the
// database has committed.
#include <optional>
#include <tuple>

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

}  // namespace
}  // namespace Zovoru::test
