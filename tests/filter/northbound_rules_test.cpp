#include <thread>

#include "tests/filter/rules.h"

namespace Zovoru::test {
namespace {

class NorthboundRules : public FilterRuleTest {};
ON_BOTH_DATABASES(NorthboundRules);

TEST_P(NorthboundRules, AllowOneRuleForAlarmsAndOneForEvents) {
  const auto alarms = rule("CATEGORY=1|LEVEL=1");
  const auto events = rule("CATEGORY=3|LEVEL=1");
  EXPECT_EQ(addNorthbound({events, events, alarms, alarms}), Result::TooManyNorthboundAlarmRules);
  EXPECT_THAT(notices(), IsEmpty());
  ASSERT_OK(addNorthbound({alarms, events}));
  restart();
  EXPECT_EQ(addNorthbound({rule("CATEGORY=1")}), Result::TooManyNorthboundAlarmRules);
  EXPECT_EQ(addNorthbound({rule("CATEGORY=3")}), Result::TooManyNorthboundEventRules);
  EXPECT_OK(addNorthbound({rule("CATEGORY=2"), rule("LEVEL=1")}));
  notices();

  // The refused request above used up the ids 1 to 4.
  const std::vector<std::tuple<Rules, int32_t>> updates{
      {{rule("CATEGORY=1|LEVEL=2", 6)}, Result::TooManyNorthboundAlarmRules},
      {{rule("CATEGORY=3|LEVEL=2", 5)}, Result::TooManyNorthboundEventRules},
      {{rule("CATEGORY=3|LEVEL=2", 5), rule("CATEGORY=3|LEVEL=3", 5)},
       Result::TooManyNorthboundEventRules},
      {{rule("CATEGORY=3|LEVEL=2", 5), rule("CATEGORY=1|LEVEL=2", 6)}, Result::Ok},
      {{rule("CATEGORY=1|LEVEL=3", 6), rule("CATEGORY=2|LEVEL=3", 6)}, Result::Ok},
  };
  for (auto [rules, result] : updates) {
    failed = kUntouched;
    EXPECT_EQ(northbound().updateNBAlmFiltRules(rules, changed, {}, failed), result);
    EXPECT_EQ(failed, result == Result::Ok ? 0 : rules.size());
  }
  EXPECT_THAT(notices(), SizeIs(2));
  EXPECT_THAT(heldBy(northbound()),
              ElementsAre("9 ACTIVE=0|CATEGORY=2|NETYPE=-1|", "10 ACTIVE=0|LEVEL=1|NETYPE=-1|",
                          "5 ACTIVE=0|CATEGORY=3|LEVEL=2|NETYPE=-1|",
                          "6 ACTIVE=0|CATEGORY=2|LEVEL=3|NETYPE=-1|"));
}

TEST_P(NorthboundRules, StillTakeUpdatesWhenTheStoreHoldsTooManyAlready) {
  sql("insert into tbl_alarm_shield_rule values (7, 101, 'CATEGORY=1|', '')");
  sql("insert into tbl_alarm_shield_rule values (8, 101, 'CATEGORY=1|', '')");
  Rules rules{rule("CATEGORY=1|LEVEL=1", 8)};
  EXPECT_OK(northbound().updateNBAlmFiltRules(rules, changed, {}, failed));
}

TEST_P(NorthboundRules, AnnounceEachChangeUnderTheirOwnKinds) {
  ASSERT_OK(addNorthbound({rule("ACTIVE=1|NE=.1"), rule("ACTIVE=1|NE=.2"), rule("NE=.3")}));
  Rules rules{rule("ACTIVE=1|NE=.1,.2", 1)};
  ASSERT_OK(northbound().updateNBAlmFiltRules(rules, changed, {}, failed));
  EXPECT_EQ(changed, rules);
  EXPECT_THAT(heldBy(northbound()),
              ElementsAre("2 ACTIVE=1|NE=.2|", "3 ACTIVE=0|NE=.3|", "1 ACTIVE=1|NE=.1,.2|"));
  ASSERT_OK(northbound().delMO(".2", found, processed));
  EXPECT_EQ(northbound().delNBAlmFiltRules({{2}, {3}}, {}, failed), Result::Partial);
  EXPECT_THAT(notices(),
              ElementsAre("46 [1 ACTIVE=1|NE=.1|] [2 ACTIVE=1|NE=.2|] [3 ACTIVE=0|NE=.3|]",
                          "47 [1 ACTIVE=1|NE=.1,.2|]", "47 [1 ACTIVE=1|NE=.1|]",
                          "48 [2 ACTIVE=1|NE=.2|]", "48 [3 ACTIVE=0|NE=.3|]"));
  EXPECT_THAT(heldBy(northbound()), ElementsAre("1 ACTIVE=1|NE=.1|"));
}

TEST_P(NorthboundRules, ShareTheTablesWithShieldRulesAndNothingElse) {
  ASSERT_OK(add({rule("ACTIVE=1|NE=.1")}));
  ASSERT_OK(addNorthbound({rule("ACTIVE=1|NE=.1"), rule("NE=.2")}));
  EXPECT_THAT(sql("select ID, Active from tbl_alarm_shield_rule order by 1"),
              ElementsAre("1|1", "2|101", "3|100"));

  EXPECT_EQ(remove({{2}}), Result::NothingToDelete);
  EXPECT_EQ(northbound().delNBAlmFiltRules({{1}}, {}, failed), Result::NothingToDelete);
  EXPECT_OK(shield().delMO(".2", found, processed));
  restart();
  EXPECT_THAT(heldBy(shield()), ElementsAre("1 ACTIVE=1|NE=.1|"));
  EXPECT_THAT(heldBy(northbound()), ElementsAre("2 ACTIVE=1|NE=.1|", "3 ACTIVE=0|NE=.2|"));
  EXPECT_THAT(sql("select count(*) from tbl_func_rule_relation"), ElementsAre("3"));
}

TEST_P(NorthboundRules, AreWrittenBesideShieldRulesWithoutMixingTheirNEs) {
  const auto addRules = [](int thread) {
    for (int i = 0; i < 5; ++i) {
      Rules rules{rule("ACTIVE=1|NE=." + std::to_string(thread * 10 + i))};
      uint32_t notAdded = 0;
      EXPECT_OK(thread % 2 ? shield().addAlarmShieldAttr(rules, {}, notAdded)
                           : northbound().addNBAlmFiltRules(rules, {}, notAdded));
    }
  };
  std::vector<std::jthread> threads(4);
  for (int thread = 0; thread < 4; ++thread) threads[thread] = std::jthread(addRules, thread);
  threads.clear();

  const Texts shieldRules = heldBy(shield());
  const Texts northboundRules = heldBy(northbound());
  restart();
  EXPECT_THAT(heldBy(shield()), testing::UnorderedElementsAreArray(shieldRules));
  EXPECT_THAT(heldBy(northbound()), testing::UnorderedElementsAreArray(northboundRules));
}

TEST_P(NorthboundRules, AnnounceWhatAPartialChangeDidAndEachRuleOnce) {
  ASSERT_OK(addNorthbound({rule("ACTIVE=1|NE=.1"), rule("ACTIVE=1|NE=.2")}));
  notices();
  Rules rules{rule("ACTIVE=1|NE=.3", 1), rule("ACTIVE=1|NE=.4", 2)};
  {
    // Each rule's transaction begins once, and once more around the batch of its NEs.
    const FailingStatement second("begin", 3);
    EXPECT_EQ(northbound().updateNBAlmFiltRules(rules, changed, {}, failed), Result::Partial);
  }
  EXPECT_EQ(failed, 1U);
  EXPECT_EQ(northbound().delNBAlmFiltRules({{2}, {2}}, {}, failed), Result::Partial);
  EXPECT_EQ(failed, 1U);
  EXPECT_THAT(notices(), ElementsAre("47 [1 ACTIVE=1|NE=.3|]", "48 [2 ACTIVE=1|NE=.2|]"));
  EXPECT_THAT(heldBy(northbound()), ElementsAre("1 ACTIVE=1|NE=.3|"));
  restart();
  EXPECT_THAT(heldBy(northbound()), ElementsAre("1 ACTIVE=1|NE=.3|"));
}

}  // namespace
}  // namespace Zovoru::test
