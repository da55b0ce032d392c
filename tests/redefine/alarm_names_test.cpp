/*
 * Checks which name of an alarm kind is in force when base names and renamings are stored in turn.
 * A renaming hides later base names until it is taken back, and a load or write that fails leaves
 * the earlier names usable.
 */
#include "platform/tables/alarm_names.h"

#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

constexpr AlarmInfo_t kKind{7, 1};

class AlarmNames : public DatabaseTest {
 protected:
  static CAlarmExpOperator& names() { return *CAlarmExpOperator::instance(); }

  // Asks once from the running service and once after a restart, so the name must be both in
  // memory and in the tables. The service has been restarted again when this returns.
  void expectInForce(const std::string& expected) {
    for (const char* when : {"before a restart", "after it"}) {
      std::string name;
      EXPECT_OK(names().getAlarmName(kKind, name));
      EXPECT_EQ(name, expected) << when;
      restart();
    }
  }
};
ON_BOTH_DATABASES(AlarmNames);

TEST_P(AlarmNames, ARenamingOutlastsNewBaseNamesUntilItIsTakenBack) {
  // Of several base names for one kind, the first is in force.
  ASSERT_OK(names().storeBaseNames({{kKind, "Link down"}, {kKind, "LOS"}}));
  expectInForce("Link down");

  AlmExpList held;
  // Kind {7, 2} has no base names, and the update gives it no name either, as the end of the test
  // shows.
  ASSERT_OK(names().updateExpListToBuffer({{kKind, "LOS"}, {kKind, "LOS"}, {{7, 2}, "x"}}, held));
  EXPECT_THAT(held, SizeIs(2));
  ASSERT_OK(names().storeBaseNames({{kKind, "No link"}, {kKind, "LOS"}}));
  expectInForce("LOS");

  // Ending with the kind's own base names in their order takes the renaming back, so the next base
  // name comes into force.
  ASSERT_OK(names().updateExpListToBuffer(
      {{kKind, "Cut"}, {kKind, "Cut"}, {kKind, "No link"}, {kKind, "LOS"}}, held));
  ASSERT_OK(names().storeBaseNames({{kKind, "Link lost"}}));
  expectInForce("Link lost");

  std::string name;
  EXPECT_EQ(names().getAlarmName({7, 2}, name), Result::RecordNotHeld);
}

TEST_P(AlarmNames, AFailedLoadIsTriedAgainAndAFailedWriteChangesNothing) {
  ASSERT_OK(names().storeBaseNames({{kKind, "Link down"}}));
  restart();
  std::string name;
  {
    const DatabaseOutage outage;
    // The restart left nothing loaded, so this call has to read and fails. The failure must not be
    // remembered, as the next call succeeds.
    EXPECT_EQ(names().getAlarmName(kKind, name), Result::NoConnection);
  }
  EXPECT_OK(names().getAlarmName(kKind, name));
  {
    const FailingStatement commit("commit");
    AlmExpList held;
    EXPECT_EQ(names().updateExpListToBuffer({{kKind, "Cut"}}, held), Result::WriteFailed);
    EXPECT_THAT(held, IsEmpty());
  }
  // The text that is not UTF-8 makes the whole call fail, so the good name before it is not stored
  // either.
  EXPECT_EQ(names().storeBaseNames({{kKind, "No link"}, {kKind, "\xff"}}), Result::WriteFailed);
  expectInForce("Link down");
}

}  // namespace
}  // namespace Zovoru::test
