#include "tests/autoack/rules.h"

namespace Zovoru::test {
namespace {

class Loading : public AutoAckTest {};
ON_BOTH_DATABASES(Loading);

TEST_P(Loading, SeedsTheMissingLevelRulesAndTheDefaultParameters) {
  ASSERT_THAT(listed(LevelRules), SizeIs(5));
  EXPECT_THAT(sql("select * from tbl_auto_conf where RuleId = -2"),
              ElementsAre("-2|0|0|severity|LEVEL|2;functionType|TYPE|Communications,"
                          "QualityOfService,Processing,Equipment,Environmental,Security;|"));
  EXPECT_THAT(sql("select * from tbl_fm_name_value order by name"),
              ElementsAre("AckDelayTime|1", "AckMode|0", "AutoAckStartTime|01:00"));
  EXPECT_FALSE(manager().hasAutoAckRule(RealTime));
  EXPECT_THAT(host.traces.take(), IsEmpty());

  // Beneath the service; the owner's row stays.
  sql("delete from tbl_auto_conf where RuleId = -5");
  sql("update tbl_auto_conf set Active = 1 where RuleId = -2");
  restart();
  EXPECT_THAT(listed(LevelRules), SizeIs(5));
  EXPECT_EQ(decisions(2), "RRRR");
  EXPECT_EQ(decisions(1), "----");
}

TEST_P(Loading, SeedsAllOrNothing) {
  {
    const FailingStatement fault("insert into tbl_func_rule_relation", 3);
    EXPECT_EQ(manager().GetCnt(), 0);
  }
  restart();
  EXPECT_THAT(listed(LevelRules), SizeIs(5));
}

TEST_P(Loading, AFailedLoadFailsQueriesAndChangesUntilTheNextInstance) {
  ASSERT_OK(change(Add, {rule("NE|.1")}, 3));
  const auto before = everything();
  for (const char* statement : {"begin", "select name, value", "select RuleId"}) {
    SCOPED_TRACE(statement);
    QzFMAutoAckAlarm::destroy();
    {
      const FailingStatement fault(statement);
      manager();
    }
    AutoAckAttrSeq rules;
    StringList owners;
    int32_t delay = 0;
    std::string startTime;
    EXPECT_EQ(manager().getAckCond(CustomRules, rules, owners, delay, startTime), Result::Fail);
    EXPECT_EQ(change(Update, {rule("NE|.2", RealTime, 1)}, 1), Result::Fail);
    EXPECT_EQ(manager().delMO(".1"), Result::Fail);
  }
  QzFMAutoAckAlarm::destroy();
  EXPECT_EQ(everything(), before);
}

TEST_P(Loading, MakesTheBestOfOddRows) {
  sql("insert into tbl_fm_name_value values ('AckDelayTime', 'soon'), ('AckMode', '7'), "
      "('AutoAckStartTime', '25:99')");
  sql("insert into tbl_auto_conf values (3, 1, 1, 'ne|.1', ''), (9, 1, 0, 'NE|.2,.9;junk', ''), "
      "(4, 2, 0, 'NE|.3,.9', ''), (5, 1, 2, 'NE|.4,.9', '')");
  sql("insert into tbl_func_rule_relation select 'alm_confirm', RuleId, '' from tbl_auto_conf");

  AutoAckAttrSeq rules;
  StringList owners;
  int32_t delay = -1;
  std::string startTime;
  ASSERT_OK(manager().getAckCond(5, rules, owners, delay, startTime));
  ASSERT_EQ(rules.length(), 4);
  EXPECT_EQ(rules[0].StartTime, 3600);
  EXPECT_EQ(rules[3].StartTime, 0);
  EXPECT_EQ(parameters(), "7 0 01:00");
  EXPECT_THAT(sql("select value from tbl_fm_name_value"), Contains("25:99"));
  EXPECT_EQ(manager().allocateRuleId(), 10);
  EXPECT_EQ(decisions(), "T---");

  // Being written again wakes none of them.
  manager().delMO(".9");
  EXPECT_EQ(decisions(), "T---");
  expectSameAfterRestart();
}

}  // namespace
}  // namespace Zovoru::test
