// Every operation that writes, with its first, second, ... statement failing.
#include <tuple>

#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

// Runs each change of allChanges() on both databases with one statement failing per round, and
// holds it to the promise it declares. LoseNothing first records the state before and after an
// undisturbed run, and the checks measure each round against these two, so both must be filled
// first. Each round starts from the stock and ends with a restart, which shows whether memory and
// tables agreed.
class FailedStatements : public SystemTest,
                         public testing::WithParamInterface<std::tuple<Change, Backend>> {
 protected:
  void SetUp() override { startWithStock(std::get<Backend>(GetParam())); }

  // A change that promises Ok must give it even when a statement fails, but each item must then
  // match one of the two recorded states. For the others, Ok means that everything is stored.
  void expectPromiseKept(int32_t result, const State& now) const {
    if (change.promise == Promise::AlwaysOk || change.promise == Promise::OkFromMemory) {
      EXPECT_OK(result);
      EXPECT_THAT(halfChanged(now, before, after), IsEmpty());
    } else if (result == Result::Ok) {
      EXPECT_THAT(differences(now, after, change.followUp), IsEmpty()) << "Ok, but not stored";
    } else {
      expectFailureKeptPromise(result, now);
    }
  }

  const Change& change = std::get<Change>(GetParam());
  State before;
  State after;  // When nothing fails.

 private:
  void expectFailureKeptPromise(int32_t result, const State& now) const {
    // A failure code is also wrong when all was stored after all.
    EXPECT_NE(now.stored, after.stored) << "all is stored, but the result is " << result;
    if (change.promise == Promise::AllOrNothing) {
      EXPECT_NE(result, Result::Partial);
      EXPECT_THAT(differences(now, before), IsEmpty()) << "the result is " << result;
    } else if (change.promise == Promise::ItemByItem) {
      EXPECT_THAT(halfChanged(now, before, after), IsEmpty());
      // Partial claims that some items got through, so the tables must differ from before.
      EXPECT_TRUE(result != Result::Partial || now.stored != before.stored) << "nothing is stored";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(, FailedStatements,
                         testing::Combine(testing::ValuesIn(allChanges()),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         [](const auto& test) {
                           return std::get<Change>(test.param).name + "_" +
                                  testing::PrintToString(std::get<Backend>(test.param));
                         });

TEST_P(FailedStatements, LoseNothing) {
  backToStock();
  before = state();
  int statements = 0;
  {
    const StatementCount count;
    ASSERT_OK(change.run());
    statements = count.seen();
  }
  after = state();
  // A change that stores nothing would leave the later comparisons without meaning.
  ASSERT_NE(after.stored, before.stored);

  // In the last round nothing fails.
  for (int nth = 1; nth <= statements + 1 && !HasFailure(); ++nth) {
    SCOPED_TRACE("statement " + std::to_string(nth) + " of " + std::to_string(statements));
    backToStock();
    int32_t result = 0;
    {
      const FailingStatement failing(nth);
      result = change.run();
      // With 3 statements, rounds 1 to 3 must meet their failure and round 4 must not.
      ASSERT_EQ(failing.happened(), nth <= statements);
    }
    const State now = state();
    expectPromiseKept(result, now);

    restart();
    // If the change reached only memory, the restart loads the old tables, so the earlier report
    // is the one to expect.
    const bool cameBack = change.promise == Promise::OkFromMemory && now.stored == before.stored;
    EXPECT_THAT(differences(reported(), cameBack ? before.reported : now.reported), IsEmpty())
        << "after a restart";
  }
}

}  // namespace
}  // namespace Zovoru::test
