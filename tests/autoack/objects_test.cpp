#include "tests/autoack/rules.h"

namespace Zovoru::test {
namespace {

class NamedObjects : public AutoAckTest {};
ON_BOTH_DATABASES(NamedObjects);

TEST_P(NamedObjects, LeaveTheRulesWhenTheyAreDeleted) {
  ASSERT_OK(change(Add, {rule("NE|.1,.2"), rule("FDN|.1.5,.1.6,.11,.3", Timed),
                         rule("FDN|.4;NE|.1,.1.5"), rule("NE|,;NETYPE|.1")}));
  ASSERT_OK(manager().setAckMode(LevelRules));
  EXPECT_OK(manager().delMO(".1"));
  EXPECT_THAT(listed(CustomRules),
              ElementsAre("1 on now NE|NE|.2; a", "2 on timed FDN|FDN|.11,.3; b",
                          "4 on now NE|NE|,;NETYPE|NETYPE|.1; d"));
  EXPECT_EQ(decisions(), "----");
  ASSERT_OK(manager().setAckMode(CustomRules));
  EXPECT_EQ(decisions(), "-RT-");

  ASSERT_OK(manager().setAckMode(LevelRules));
  EXPECT_OK(manager().delMO(".2"));
  EXPECT_FALSE(manager().hasAutoAckRule(RealTime));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation where RuleID > 0"),
              UnorderedElementsAre("2", "4"));
  ASSERT_OK(manager().setAckMode(CustomRules));
  expectSameAfterRestart();
}

TEST_P(NamedObjects, LeaveTheRulesByTheInventorysNameWhenItIsNotUtf8) {
  ASSERT_OK(change(Add, {rule("NE|.Caf\uFFFFE9,.Caf\uFFFFE8")}));
  EXPECT_OK(manager().delMO(".Caf\xe9"));
  EXPECT_THAT(listed(CustomRules), ElementsAre("1 on now NE|NE|.Caf\uFFFFE8; a"));
  expectSameAfterRestart();
}

// "." stands for all NEs, and a text that ends with a dot would stand for all below it.
TEST_P(NamedObjects, StayWhenWhatIsRemovedIsNoObject) {
  ASSERT_OK(change(Add, {rule("NE|.1,.1.2"), rule("FDN|.1.5,.;NE|.2", Timed)}));
  const auto before = everything();
  for (const char* marker : {".", "..", ".1.", ".2.", ""}) {
    EXPECT_OK(manager().delMO(marker)) << marker;
    EXPECT_EQ(everything(), before) << marker;
  }
  expectSameAfterRestart();
}

TEST_P(NamedObjects, StayInEveryRuleWhenAnyCannotBeWritten) {
  ASSERT_OK(change(Add, {rule("NE|.1,.2"), rule("NE|.1", Timed)}));
  for (const char* statement : {"update tbl_auto_conf", "delete from tbl_auto_conf",
                                "delete from tbl_func_rule_relation"}) {
    SCOPED_TRACE(statement);
    {
      const FailingStatement fault(statement);
      EXPECT_EQ(manager().delMO(".1"), Result::Fail);
    }
    EXPECT_THAT(host.traces.take(), Contains(HasSubstr("rules still name .1")));
    EXPECT_THAT(listed(CustomRules),
                ElementsAre("1 on now NE|NE|.1,.2; a", "2 on timed NE|NE|.1; b"));
    EXPECT_EQ(decisions(), "RR--");
    expectSameAfterRestart();
  }
  EXPECT_OK(manager().delMO(".1"));
  EXPECT_EQ(decisions(), "-R--");
}

// Beneath the service, rule 2 has lost its owner and rule 4 its row.
TEST_P(NamedObjects, LeaveEachRuleWhateverBecameOfTheRowsOfOthers) {
  ASSERT_OK(
      change(Add, {rule("NE|.1,.2"), rule("NE|.1,.3"), rule("NE|.1", Timed), rule("NE|.1,.4")}));
  sql("delete from tbl_func_rule_relation where RuleID = 2");
  sql("delete from tbl_auto_conf where RuleId = 4");
  const auto nesOf = [](int32_t ruleId) {
    StringList nes;
    return manager().getNEListbyRuleID(ruleId, nes) == 0 ? List2String(nes, ",") : "none";
  };
  const auto held = [&] {
    return std::vector{nesOf(1), nesOf(2), nesOf(3), nesOf(4), decisions()};
  };
  EXPECT_OK(manager().delMO(".1"));
  EXPECT_THAT(held(), ElementsAre(".2", ".3", "none", "none", "-RR-"));
  EXPECT_THAT(sql("select AckCond from tbl_auto_conf where RuleId > 0"),
              UnorderedElementsAre("NE|NE|.2;", "NE|NE|.3;"));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation where RuleID > 0"), ElementsAre("1"));
  restart();
  EXPECT_THAT(held(), ElementsAre(".2", ".3", "none", "none", "-RR-"));
}

TEST_P(NamedObjects, LeaveALevelRuleAsItWasSeededOnceTheyAreAllGone) {
  const std::vector<std::string> seeded = listed(LevelRules);
  ASSERT_OK(change(UpdateLevelRules, {rule("NE|.1", RealTime, -1), rule("NE|.1,.2", Timed, -2)}));
  EXPECT_EQ(decisions(), "RT--");
  EXPECT_OK(manager().delMO(".1"));
  EXPECT_EQ(decisions(), "-T--");
  EXPECT_EQ(listed(LevelRules).back(), seeded.back());
  expectSameAfterRestart();
}

// "." stands for every NE, and is the FDN of no object.
TEST_P(NamedObjects, StayWhenTheMarkerOfAllIsRemoved) {
  ASSERT_OK(change(Add, {rule("NE|.1,.2"), rule("NE|."), rule("FDN|.1.5", Timed)}));
  const auto before = everything();
  EXPECT_OK(manager().delMO("."));
  EXPECT_EQ(everything(), before);
  expectSameAfterRestart();
}

TEST_P(NamedObjects, CanBeLookedUp) {
  ASSERT_OK(change(Add, {rule("NE|.1;NE|.2,.3;NE|,;FDN|.4;NETYPE|7"), rule("NETYPE|,;NETYPE|7")}));
  StringList nes{"old"};
  EXPECT_EQ(manager().getNEListbyRuleID(1, nes), 0);
  EXPECT_THAT(nes, ElementsAre(".2", ".3"));
  EXPECT_EQ(manager().getNEListbyRuleID(3, nes), QzFMAutoAckAlarm::kNoSuchRule);
  EXPECT_THAT(nes, IsEmpty());
  EXPECT_TRUE(manager().isSelectNEType(1));
  for (const int32_t ruleId : {2, 3, -1}) EXPECT_FALSE(manager().isSelectNEType(ruleId));
  EXPECT_TRUE(manager().IsRuleExist({{.RuleId = 3}, {.RuleId = 2}}));
  EXPECT_FALSE(manager().IsRuleExist({{.RuleId = 3}}));

  sql("delete from tbl_func_rule_relation where RuleID = 2");
  AutoAckAttrSeq rules;
  StringList owners;
  int32_t delay = 0;
  std::string startTime;
  EXPECT_EQ(manager().getAckCond(CustomRules, rules, owners, delay, startTime), Result::Fail);
  EXPECT_THAT(owners, ElementsAre("a"));
}

}  // namespace
}  // namespace Zovoru::test
