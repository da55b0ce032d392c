// A host that is killed in mid-write.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "tests/system/fixture.h"

namespace Zovoru::test {
namespace {

class KilledHost : public SystemTest,
                   public testing::WithParamInterface<std::tuple<std::string, Backend>> {
 protected:
  void SetUp() override { startWithStock(std::get<Backend>(GetParam())); }

  // Another process makes the changes and is killed before its nth statement, or else after its
  // last. Then this one starts on what is left. Returns how many changes had given Ok.
  size_t killHostAt(int nth) {
    stopPlatform();  // No thread and no connection may cross the fork.
    std::array<int, 2> ends{};
    EXPECT_EQ(pipe(ends.data()), 0);
    const pid_t child = fork();
    if (child == 0) runUntilKilled(nth, ends[1]);
    close(ends[1]);

    size_t succeeded = 0;
    for (char mark = 0; read(ends[0], &mark, 1) == 1;) ++succeeded;
    close(ends[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(testing::KilledBySignal(SIGKILL)(status)) << "a change failed: status " << status;
    start();
    return succeeded;
  }

  const std::vector<Change> changes = changesNamed(std::get<std::string>(GetParam()));

 private:
  // Writes one byte for each Ok. Nothing may return into the test program.
  [[noreturn]] void runUntilKilled(int nth, int toParent) noexcept {
    const auto die = [] { kill(getpid(), SIGKILL); };
    start();
    reported();
    const BeforeStatement death("", nth, die);
    for (const Change& change : changes) {
      if (change.run() != Result::Ok || write(toParent, "+", 1) != 1) _exit(1);
    }
    die();
    _exit(1);
  }
};

// The rules, each of which has rows in two or three tables, and the alarms on their way to the log.
INSTANTIATE_TEST_SUITE_P(, KilledHost,
                         testing::Combine(testing::Values("Shield", "Northbound", "AutoAck",
                                                          "Redefine", "Alarms"),
                                          testing::Values(Backend::SQLite, Backend::PostgreSQL)),
                         [](const auto& test) {
                           return std::get<std::string>(test.param) + "_" +
                                  testing::PrintToString(std::get<Backend>(test.param));
                         });

TEST_P(KilledHost, KeepsWhatItCalledOkAndNothingByHalves) {
  ASSERT_THAT(changes, Not(IsEmpty()));
  backToStock();
  std::vector<State> states{state()};  // By the number of changes made.
  for (const Change& change : changes) {
    ASSERT_OK(change.run());
    states.push_back(state());
  }

  for (int nth = 1; !HasFailure(); ++nth) {
    backToStock();
    const size_t done = killHostAt(nth);
    if (done == changes.size()) {
      EXPECT_THAT(differences(state(), states.back()), IsEmpty());
      break;
    }
    const Change& cutShort = changes[done];
    SCOPED_TRACE("killed before statement " + std::to_string(nth) + ", in " + cutShort.name);
    const State found = state();
    if (cutShort.promise != Promise::AllOrNothing) {
      EXPECT_THAT(halfChanged(found, states[done], states[done + 1]), IsEmpty());
    } else if (found != states[done + 1]) {  // It may have committed and been tidying up.
      EXPECT_THAT(differences(found, states[done]), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace Zovoru::test
