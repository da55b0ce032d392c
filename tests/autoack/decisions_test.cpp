#include "tests/autoack/rules.h"

namespace Zovoru::test {
namespace {

class Decisions : public AutoAckTest {};
ON_BOTH_DATABASES(Decisions);

TEST_P(Decisions, ConcernOnlyClearedAlarmsThatAreDue) {
  ASSERT_OK(change(Add, {rule(""), rule("", Timed)}));
  EXPECT_FALSE(manager().needRealTimeAck(alarmOn(".1")));
  EXPECT_FALSE(manager().needDelayTimeAck(alarmOn(".1")));
  EXPECT_FALSE(manager().needRealTimeAck(finished(alarmOn(".1"))));
  EXPECT_FALSE(manager().needDelayTimeAck(cleared(".1", 1, kSecondsPerDay - 1)));
  EXPECT_TRUE(manager().needDelayTimeAck(cleared(".1", 1, kSecondsPerDay)));

  // In 32 bits, this many days come to less than one.
  ASSERT_OK(change(Update, {}, 49711));
  EXPECT_FALSE(manager().needDelayTimeAck(cleared(".1", 1, kSecondsPerDay)));
}

TEST_P(Decisions, AnAlarmClearedWhileTheClockRanAheadIsDueOnceItIsSetRight) {
  ASSERT_OK(change(Add, {rule("", Timed)}));
  EXPECT_TRUE(manager().needDelayTimeAck(cleared(".1", 1, -3650 * kSecondsPerDay)));
  EXPECT_TRUE(manager().needDelayTimeAck(cleared(".1", 1, -kStampLeadSeconds - 1)));
  EXPECT_FALSE(manager().needDelayTimeAck(cleared(".1", 1, -60)));
}

// A clock that runs fast by days cleared the alarm: it waits its full delay from its clear time.
TEST_P(Decisions, AnAlarmClearedByAClockThatRunsFastWaitsItsFullDelay) {
  ASSERT_OK(change(Add, {rule("", Timed)}));
  const AlmRecord_t alarm = cleared(".1", 1, -2 * kSecondsPerDay);
  EXPECT_FALSE(manager().needDelayTimeAck(alarm));
  host.clock.advance(std::chrono::days(3) - std::chrono::seconds(1));
  EXPECT_FALSE(manager().needDelayTimeAck(alarm));
  host.clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(manager().needDelayTimeAck(alarm));
}

TEST_P(Decisions, MarkAndMoveTheAlarmsThatMatch) {
  host.clock.zone.daylightSaving = 3600;
  ASSERT_OK(change(Add, {rule("NE|.2", Timed), rule("NE|.3")}));
  AlmRecordPtrList alarms;
  for (const char* ne : {".1", ".2", ".3"}) {
    alarms.push_back(makeRecordPtr(cleared(ne, 1, kSecondsPerDay)));
    alarms.back()->StateFlags = 1;
  }
  const AlmRecord_t first = *alarms.front();
  AlmRecordPtrList acknowledged;
  manager().autoAckAlarm(2, alarms, acknowledged);
  EXPECT_THAT(acknowledged, IsEmpty());
  manager().autoAckAlarm(Timed, alarms, acknowledged);
  ASSERT_THAT(acknowledged, SizeIs(1));
  manager().autoAckAlarm(RealTime, alarms, acknowledged);

  AlmRecord_t expected = cleared(".2", 1, kSecondsPerDay);
  expected.IsConfirmed = 1;
  expected.AckUtc = TestClock::kStart;
  expected.AckDst = 3600;
  expected.AckMarker = -1;
  expected.StateFlags = 5;
  EXPECT_EQ(*acknowledged.front(), expected);
  EXPECT_EQ(acknowledged.back()->NE.FDN, ".3");
  ASSERT_THAT(alarms, SizeIs(1));
  EXPECT_EQ(*alarms.front(), first);
}

TEST_P(Decisions, FollowTheRuleSetInForce) {
  ASSERT_OK(change(UpdateLevelRules, {rule("LEVEL|1", RealTime, -1)}));
  ASSERT_OK(manager().setAckMode(CustomRules));
  EXPECT_EQ(decisions(), "----");
  EXPECT_TRUE(manager().hasAutoAckRule(RealTime));
  EXPECT_FALSE(manager().hasAutoAckRule(Timed));
  EXPECT_FALSE(manager().hasAutoAckRule(2));
  ASSERT_OK(manager().setAckMode(LevelRules));
  EXPECT_EQ(decisions(), "RRRR");
}

TEST_P(Decisions, TakeRulesThatLiveInMemoryOnly) {
  ASSERT_OK(change(Add, {rule("NE|.1"), rule("NE|.2", Timed)}));
  ASSERT_OK(manager().setAckMode(LevelRules));
  AutoAckAttr_t inactive = rule("NE|.3", Timed, 7);
  inactive.Active = 0;
  manager().setAckCond4Lumo(
      {inactive, rule("NE|.4", RealTime, 1), rule("NE|.4", 2, 8), rule("junk", RealTime, 9)}, 0);
  EXPECT_EQ(decisions(), "R-T-");
  EXPECT_THAT(sql("select value from tbl_fm_name_value where name = 'AckMode'"), ElementsAre("0"));

  // A client's choice of the custom rules is stored although they are in force already.
  ASSERT_OK(change(Update, {}));
  restart();
  EXPECT_EQ(decisions(), "RT--");
}

TEST_P(Decisions, EndForARuleOnceItIsDeletedWhereverItWasInstalled) {
  manager().setAckCond4Lumo({rule("NE|.3", Timed, 1), rule("NE|.4", RealTime, -1)}, 0);
  ASSERT_EQ(decisions(), "--TR");
  // The type that the caller gives is not the one that the rules were installed with.
  // Rule 1 was never stored, and so the change is partial.
  ASSERT_EQ(change(Delete, {rule("", RealTime, 1), rule("", Timed, -1)}), Result::Partial);
  EXPECT_EQ(decisions(), "----");
  EXPECT_FALSE(manager().hasAutoAckRule(RealTime));
  EXPECT_FALSE(manager().hasAutoAckRule(Timed));
}

}  // namespace
}  // namespace Zovoru::test
