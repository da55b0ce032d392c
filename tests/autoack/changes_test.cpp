#include <thread>

#include "platform/sql/guard.h"
#include "tests/autoack/rules.h"

namespace Zovoru::test {
namespace {

class Changes : public AutoAckTest {};
ON_BOTH_DATABASES(Changes);

TEST_P(Changes, AreStoredAuditedAndDecideTheSameAfterARestart) {
  AutoAckAttrList rules{rule("NE|.1"), rule("NE|.2,.3", Timed), rule("NE|.4")};
  rules.front().Memo = "Büro's";
  ASSERT_OK(manager().setAckCond(kAlice, Add, rules, 3, "02:30", {"x", "y", "z"}, 3));
  EXPECT_EQ(rules.back().RuleId, 3);
  EXPECT_EQ(rules.back().AckMode, CustomRules);
  EXPECT_THAT(listed(CustomRules),
              ElementsAre("1 on now NE|NE|.1;Büro's x", "2 on timed NE|NE|.2,.3; y",
                          "3 on now NE|NE|.4; z"));
  EXPECT_EQ(parameters(), "1 3 02:30");
  EXPECT_EQ(decisions(), "RTTR");
  expectSameAfterRestart();

  ASSERT_OK(change(Update, {rule("NE|.2", RealTime, 2)}, 3, "02:30"));
  EXPECT_EQ(decisions(), "RR-R");
  ASSERT_OK(change(Update, {rule("NE|.1", Timed, 1), {.RuleId = 3}}));
  EXPECT_EQ(decisions(), "TR--");
  ASSERT_OK(change(Delete, {rule("", RealTime, 1)}));
  EXPECT_EQ(decisions(), "-R--");
  EXPECT_THAT(listed(CustomRules), ElementsAre("2 on now NE|NE|.2; a", "3 off now  b"));
  expectSameAfterRestart();

  ASSERT_OK(change(UpdateLevelRules, {rule("LEVEL|1", Timed, -1)}));
  EXPECT_EQ(decisions(), "TTTT");
  expectSameAfterRestart();
  ASSERT_OK(change(Update, {}, 5));
  EXPECT_EQ(parameters(), "1 5 02:30");
  EXPECT_EQ(decisions(), "-R--");

  EXPECT_THAT(audited(),
              ElementsAre("Add 33000 0/3 Rule ID: 2,1,3; Delay in days: 3; Start time: 02:30; ",
                          "Update 33000 0/1 Rule ID: 2; Delay in days: 0; ",
                          "Update 33000 0/2 Rule ID: 1,3", "Delete 33000 0/1 Rule ID: 1",
                          "Update 33000 0/1 Rule ID: -1", "Update 33000 0/1 Delay in days: 5; "));
  EXPECT_THAT(host.timers.parameters.take(),
              ElementsAre(TimerParam{"AutoConfirmTask", 9000, 1, 1}));
  EXPECT_THAT(host.timers.restarts.take(), ElementsAre("AutoConfirmTask"));
}

TEST_P(Changes, HoldARuleAsARestartWouldLoadIt) {
  ASSERT_OK(change(
      Add, {{.Active = 65536,
             .AckCond = {{" ne", "ne ", 0, {".1"}}, {"t", "NETYPE"}, {"", "LEVEL", 1, {"1"}}}}}));
  ASSERT_OK(change(Update, {rule("NE|.2", RealTime, -1)}));
  EXPECT_THAT(listed(CustomRules), ElementsAre("1 on now NE|NE|.1;T|NETYPE|,;LEVEL|LEVEL|1; a"));
  EXPECT_EQ(decisions(), "R---");
  expectSameAfterRestart();

  ASSERT_OK(change(Update, {rule("NE|.3", RealTime, 1), rule("NE|.4", Timed, 1)}));
  expectSameAfterRestart();

  ASSERT_OK(change(Update, {rule("NE|.3;COLOUR|red", RealTime, 1)}));
  EXPECT_EQ(decisions(), "----");
}

TEST_P(Changes, GiveTimedRulesTheStartTimeInForce) {
  AutoAckAttrList rules{rule("NE|.1", Timed), rule("NE|.2")};
  for (AutoAckAttr_t& given : rules) given.StartTime = 5;
  ASSERT_OK(manager().setAckCond(kAlice, Add, rules, kKeepDelay, "02:30", {"a", "b"}, 2));
  const auto startTimes = [] {
    AutoAckAttrSeq listed;
    StringList owners;
    int32_t delay = 0;
    std::string startTime;
    EXPECT_OK(manager().getAckCond(CustomRules, listed, owners, delay, startTime));
    std::vector<int32_t> times;
    for (CORBA::ULong i = 0; i < listed.length(); ++i) times.push_back(listed[i].StartTime);
    return times;
  };
  EXPECT_THAT(startTimes(), ElementsAre(9000, 0));
  ASSERT_OK(change(Update, {}, kKeepDelay, "03:00"));
  EXPECT_THAT(startTimes(), ElementsAre(10800, 0));
  restart();
  EXPECT_THAT(startTimes(), ElementsAre(10800, 0));
}

// Each of these conditions would be read back as another one, or give other bytes to a client.
TEST_P(Changes, ThatAreMalformedChangeNothing) {
  ASSERT_OK(change(Add, {rule("NE|.1")}));
  const auto before = everything();
  EXPECT_EQ(change(5, {rule("NE|.1")}, 9), Result::Fail);
  AutoAckAttrList rules{rule("NE|.1"), rule("NE|.2")};
  EXPECT_EQ(manager().setAckCond(kAlice, Add, rules, 9, "", {"x"}, 2), Result::Fail);
  const FieldCondList malformed{
      {"a;b", "NE", 1, {".1"}},    {"NE", "N|E", 1, {".1"}},
      {"NE", "NE", 1, {".1,.2"}},  {"NE", "NE", 1, {" ", ""}},
      {"SEVERITY", "", 1, {}},     {"FUNCTIONTYPE", " ", 1, {"Equipment"}},
      {"NE", "NE", 1, {"  .2  "}}, {"NE", "NE", 1, {".2", ""}},
      {"NE", "NE", 1, {".\xff"}},  {"NE", "NE", 1, {std::string(".2\0.3", 5)}},
      {"NE", "N\xc3", 1, {".2"}}};
  for (const FieldCond_t& condition : malformed) {
    SCOPED_TRACE(ackCondToString({condition}));
    EXPECT_EQ(change(Add, {rule("NE|.3"), {.Active = 1, .AckCond = {condition}}}, 9), Result::Fail);
    EXPECT_EQ(change(Update, {{.Active = 1, .RuleId = 1, .AckCond = {condition}}}), Result::Fail);
    EXPECT_EQ(change(UpdateLevelRules, {{.Active = 1, .RuleId = -1, .AckCond = {condition}}}),
              Result::Fail);
  }
  for (const std::string& memo : {std::string("\xff\xfe"), std::string("a\0b", 3)}) {
    EXPECT_EQ(change(Add, {{.Active = 1, .Memo = memo}}), Result::Fail);
    EXPECT_EQ(change(Update, {{.Active = 1, .RuleId = 1, .Memo = memo}}), Result::Fail);
  }
  EXPECT_EQ(everything(), before);
  expectSameAfterRestart();
}

TEST_P(Changes, RunOutOfIdsRatherThanWrapAround) {
  sql("insert into tbl_auto_conf values (2147483646, 1, 0, 'NE|.1', '')");
  sql("insert into tbl_func_rule_relation values ('alm_confirm', 2147483646, 'z')");
  restart();
  ASSERT_OK(manager().setAckMode(CustomRules));
  const auto before = everything();
  EXPECT_EQ(change(Add, {rule("NE|.2"), rule("NE|.3")}), Result::Fail);
  EXPECT_EQ(everything(), before);
  ASSERT_OK(change(Add, {rule("NE|.2")}));
  EXPECT_EQ(change(Add, {rule("NE|.3")}), Result::Fail);
  EXPECT_EQ(manager().allocateRuleId(), QzFMAutoAckAlarm::kNoFreeRuleId);
  EXPECT_THAT(listed(CustomRules),
              ElementsAre("2147483646 on now NE|NE|.1; z", "2147483647 on now NE|NE|.2; a"));
  expectSameAfterRestart();
}

TEST_P(Changes, CountTheRulesThatFail) {
  AutoAckAttrList rules{rule("NE|.1"), rule("NE|.2")};
  EXPECT_EQ(manager().setAckCond(kAlice, Add, rules, kKeepDelay, "", {"x", "y"}, 3),
            Result::Partial);
  EXPECT_EQ(change(Add, {rule("NE|.3"), rule("NE|.4", 2)}), Result::Partial);
  EXPECT_EQ(change(Add, {rule("NE|.4", 2)}), Result::Fail);
  EXPECT_EQ(change(Update, {rule("NE|.1", Timed, 1), rule("NE|.4", Timed, 8)}), Result::Partial);
  EXPECT_EQ(change(Update, {rule("NE|.4", Timed, 8)}), Result::NothingToUpdate);
  EXPECT_EQ(change(UpdateLevelRules, {rule("", Timed, -8)}), Result::Fail);
  EXPECT_EQ(change(Delete, {rule("", Timed, 2), rule("", Timed, 8)}), Result::Partial);
  EXPECT_EQ(change(Delete, {rule("", Timed, 2), rule("", Timed, 8)}, 9), Result::NothingToDelete);
  EXPECT_THAT(audited(), ElementsAre("Add 33001 1/3 Rule ID: 1,2", "Add 33001 1/2 Rule ID: 3",
                                     "Add 33002 1/1 Rule ID: -1", "Update 33001 1/2 Rule ID: 1,8",
                                     "Update 33041 1/1 Rule ID: 8", "Update 33002 1/1 Rule ID: -8",
                                     "Delete 33001 1/2 Rule ID: 2,8",
                                     "Delete 33042 2/2 Rule ID: 2,8; Delay in days: 9; "));
  EXPECT_EQ(decisions(), "T-R-");
  EXPECT_EQ(parameters(), "1 1 01:00");
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation where RuleID > 0"),
              UnorderedElementsAre("1", "3"));
  expectSameAfterRestart();
}

// Neither the rule set in force nor the parameters follow a change that finds none of its rules.
TEST_P(Changes, ThatFindNoRuleKeepTheRuleSetInForce) {
  ASSERT_OK(change(Add, {rule("NE|.1")}));
  ASSERT_OK(change(UpdateLevelRules, {rule("NE|.2", RealTime, -1)}));
  const auto levelRules = everything();
  EXPECT_EQ(change(Delete, {rule("", RealTime, 9)}, 5), Result::NothingToDelete);
  EXPECT_EQ(change(Update, {rule("NE|.3", RealTime, 9), rule("NE|.4", RealTime, 8)}, 5),
            Result::NothingToUpdate);
  EXPECT_EQ(everything(), levelRules);
  expectSameAfterRestart();

  ASSERT_OK(change(Update, {rule("NE|.3", RealTime, 1)}));
  const auto customRules = everything();
  EXPECT_EQ(change(UpdateLevelRules, {rule("", Timed, -8)}, 5), Result::Fail);
  EXPECT_EQ(everything(), customRules);
  EXPECT_EQ(parameters(), "1 1 01:00");
  expectSameAfterRestart();
}

// Beneath the service, the rows of rules 1 to 3 and -1 have gone. A level rule is held as the
// loading stores a missing one.
TEST_P(Changes, ForgetAHeldRuleWhoseRowHasGone) {
  ASSERT_OK(change(Add, {rule("NE|.1"), rule("NE|.2", Timed), rule("NE|.3"), rule("NE|.4")}));
  ASSERT_OK(change(UpdateLevelRules, {rule("NE|.1", RealTime, -1)}));
  sql("delete from tbl_auto_conf where RuleId in (1, 2, 3, -1)");
  EXPECT_EQ(change(UpdateLevelRules, {rule("NE|.2", RealTime, -1)}), Result::Fail);
  EXPECT_EQ(decisions(), "----");
  EXPECT_THAT(listed(LevelRules), Contains(testing::StartsWith("-1 off now SEVERITY|LEVEL|1;")));
  EXPECT_EQ(change(Delete, {rule("", RealTime, 1)}), Result::NothingToDelete);
  EXPECT_EQ(change(Update, {rule("NE|.2,.3", Timed, 2)}), Result::NothingToUpdate);
  EXPECT_EQ(change(Update, {rule("NE|.3", RealTime, 3), rule("NE|.1,.4", RealTime, 4)}),
            Result::Partial);
  EXPECT_EQ(decisions(), "R--R");
  EXPECT_THAT(listed(CustomRules), ElementsAre("4 on now NE|NE|.1,.4; b"));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation where RuleID > 0"), ElementsAre("4"));
  expectSameAfterRestart();
}

// As the loading stores a missing one.
TEST_P(Changes, PutADeletedLevelRuleBackAsItWasSeeded) {
  const std::vector<std::string> seeded = listed(LevelRules);
  ASSERT_OK(change(UpdateLevelRules, {rule("NE|.1", RealTime, -1)}));
  EXPECT_EQ(decisions(), "R---");
  ASSERT_OK(change(Delete, {rule("", RealTime, -1)}));
  ASSERT_OK(manager().setAckMode(LevelRules));
  EXPECT_EQ(decisions(), "----");
  EXPECT_EQ(listed(LevelRules), seeded);
  expectSameAfterRestart();
}

// Each starts with the other rule set in force, which it keeps when it fails.
TEST_P(Changes, ThatFailInTheDatabaseLeaveTheRulesAsTheyWere) {
  ASSERT_OK(change(Add, {rule("NE|.1"), rule("NE|.2")}));
  ASSERT_OK(change(UpdateLevelRules, {rule("LEVEL|1", Timed, -1)}));
  for (const int32_t operation : {Update, Add, UpdateLevelRules, Delete}) {
    const AutoAckAttrList rules{rule("NE|.3", RealTime, 1), rule("NE|.4", Timed, 2)};
    ASSERT_OK(manager().setAckMode(operation == UpdateLevelRules ? CustomRules : LevelRules));
    const auto before = everything();
    {
      const DatabaseOutage outage;
      EXPECT_EQ(change(operation, rules), Result::NoConnection);
    }
    for (int nth = 1;; ++nth) {
      const FailingStatement fault(nth);
      const int32_t result = change(operation, rules);
      ASSERT_EQ(result == Result::Ok, !fault.happened()) << operation << " " << nth;
      if (result == Result::Ok) break;
      EXPECT_EQ(everything(), before);
      EXPECT_THAT(audited().back(), HasSubstr(" 2/2 "));
    }
    EXPECT_NE(everything(), before);
    expectSameAfterRestart();
  }
}

TimerParam dailyTaskAt(int32_t secondsAfterMidnight) {
  return {"AutoConfirmTask", secondsAfterMidnight, 1, 1};
}

// The rule set, the delay and the start time are written in turn.
TEST_P(Changes, ToParametersAndRulesGoInWholeOrNotAtAll) {
  for (const int nthWrite : {1, 2, 3}) {
    const FailingStatement fault("update tbl_fm_name_value", nthWrite);
    EXPECT_EQ(change(Update, {}, 4, "03:00"), Result::Fail);
    EXPECT_EQ(parameters(), "0 1 01:00");
  }
  EXPECT_EQ(change(Update, {}, 4, "25:99"), Result::Fail);
  EXPECT_THAT(sql("select value from tbl_fm_name_value"), UnorderedElementsAre("0", "1", "01:00"));
  // The task moves before each transaction, and goes back when the change fails.
  const auto moves = host.timers.parameters.take();
  EXPECT_THAT(moves, SizeIs(6));
  EXPECT_THAT(moves, Contains(dailyTaskAt(10800)).Times(3));
  EXPECT_EQ(moves.back(), dailyTaskAt(3600));
  EXPECT_THAT(host.timers.restarts.take(), SizeIs(6));
  EXPECT_OK(change(Update, {}, 6, "03:00"));
  EXPECT_EQ(parameters(), "1 6 03:00");

  audited();
  {
    const FailingStatement fault("update tbl_fm_name_value");
    EXPECT_EQ(change(Add, {rule("NE|.1", Timed)}, 7), Result::Fail);
  }
  EXPECT_THAT(listed(CustomRules), IsEmpty());
  EXPECT_EQ(parameters(), "1 6 03:00");
  EXPECT_THAT(audited(), ElementsAre("Add 33002 1/1 Rule ID: -1; Delay in days: 7; "));
  expectSameAfterRestart();
}

// The task moves before the change is stored, and a change whose task does not restart is not made.
TEST_P(Changes, ThatTheTimerRefusesChangeNothingAndTheNextTriesAgain) {
  ASSERT_OK(change(Add, {rule("NE|.1")}));
  ASSERT_OK(manager().setAckMode(LevelRules));
  const auto before = everything();
  audited();
  host.timers.restartAnswer = Result::Fail;
  EXPECT_EQ(change(Add, {rule("NE|.2", Timed)}, 4, "03:00"), Result::Fail);
  EXPECT_EQ(change(Update, {rule("NE|.3", RealTime, 1)}, kKeepDelay, "03:00"), Result::Fail);
  EXPECT_EQ(everything(), before);
  EXPECT_THAT(sql("select value from tbl_fm_name_value"), UnorderedElementsAre("0", "1", "01:00"));
  EXPECT_THAT(audited(), ElementsAre("Add 33002 1/1 Rule ID: -1; Delay in days: 4; ",
                                     "Update 33002 1/1 Rule ID: 1"));
  EXPECT_THAT(host.traces.take(),
              Contains(HasSubstr("restartAutoConfirmTask, strAckStartTime:03:00 to DB failed!")));
  // The task still runs at the old time, and its parameters say so again.
  EXPECT_THAT(host.timers.parameters.take(), ElementsAre(dailyTaskAt(10800), dailyTaskAt(3600),
                                                         dailyTaskAt(10800), dailyTaskAt(3600)));
  EXPECT_THAT(host.timers.restarts.take(), SizeIs(2));
  expectSameAfterRestart();

  host.timers.restartAnswer = Result::Ok;
  EXPECT_OK(change(Update, {}, kKeepDelay, "03:00"));
  EXPECT_EQ(parameters(), "1 1 03:00");
  EXPECT_EQ(manager().restartAutoConfirmTask("noon"), Result::Fail);
  EXPECT_THAT(host.timers.restarts.take(), SizeIs(1));
  expectSameAfterRestart();

  // Started elsewhere by hand, the task goes back to the held time at the next change naming it.
  host.timers.parameters.take();
  ASSERT_OK(manager().restartAutoConfirmTask("05:00"));
  ASSERT_OK(change(Update, {}, kKeepDelay, "03:00"));
  EXPECT_THAT(host.timers.parameters.take(), ElementsAre(dailyTaskAt(18000), dailyTaskAt(10800)));
  EXPECT_THAT(audited().back(), HasSubstr("Start time: 03:00; "));
  ASSERT_OK(change(Update, {}, kKeepDelay, "03:00"));
  EXPECT_THAT(host.timers.parameters.take(), IsEmpty());
}

// A host's timer may hand the restart to its own thread and wait for it, while that thread runs
// the daily task, which writes and asks for the rules. The change calls the timer outside its
// transaction and outside the guard of its rules, and so does a restart of the task alone.
TEST_P(Changes, GoThroughATimerThatWaitsForItsOwnThreadWhichWrites) {
  ASSERT_OK(change(Add, {rule("NE|.1")}));
  int32_t written = Result::Fail;
  std::vector<std::string> seen;
  host.timers.whenRestarted = [&] {
    std::thread([&] {
      written = withTransaction("daily task", Result::WriteFailed, [](SAConnection& db) {
        executeSql(db, "update tbl_fm_counter set Name = Name");
        return Result::Ok;
      });
      seen = listed(CustomRules);
    }).join();
  };
  EXPECT_OK(change(Update, {}, 4, "03:00"));
  EXPECT_OK(written);
  EXPECT_THAT(seen, SizeIs(1));
  EXPECT_OK(manager().restartAutoConfirmTask("03:00"));
  EXPECT_EQ(parameters(), "1 4 03:00");
  host.timers.whenRestarted = nullptr;
  expectSameAfterRestart();
}

// A change of the parameters alone commits once.
TEST_P(Changes, ThatFailToCommitPutTheTimerBack) {
  const auto before = everything();
  {
    const FailingStatement fault("commit");
    EXPECT_EQ(change(Update, {}, 4, "03:00"), Result::Fail);
  }
  EXPECT_EQ(everything(), before);
  EXPECT_THAT(host.timers.parameters.take(), ElementsAre(dailyTaskAt(10800), dailyTaskAt(3600)));
  EXPECT_THAT(host.timers.restarts.take(), SizeIs(2));
  expectSameAfterRestart();
  ASSERT_OK(change(Update, {}, 4, "03:00"));
  EXPECT_EQ(parameters(), "1 4 03:00");
  EXPECT_THAT(host.timers.parameters.take(), ElementsAre(dailyTaskAt(10800)));
}

TEST_P(Changes, FromManyThreadsStayWithinTheCapacity) {
  std::vector<std::jthread> clients;
  for (int i = 0; i < 6; ++i) {
    clients.emplace_back([i] {
      for (int round = 0; round < 5; ++round) {
        change(Add, {rule("NE|.1,.9", round % 2)}, i, "0" + LongToString(i) + ":00");
        manager().delMO(".9");
        everything();
      }
    });
  }
  clients.clear();
  EXPECT_THAT(listed(CustomRules), SizeIs(QzFMAutoAckAlarm::kMaxCustomRules));
  expectSameAfterRestart();

  ASSERT_OK(manager().setAckMode(LevelRules));
  audited();
  EXPECT_EQ(change(Add, {rule("NE|.2")}), Result::TooManyAutoAckRules);
  EXPECT_THAT(parameters(), testing::StartsWith("0 "));
  EXPECT_THAT(
      audited(),
      ElementsAre("Add 33002 1/1 Rule ID: -1; Reason: The number of rules has reached the limit."));
}

}  // namespace
}  // namespace Zovoru::test
