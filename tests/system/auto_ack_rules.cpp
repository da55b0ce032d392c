// Auto-acknowledge rules and their parameters.
#include <sstream>

#include "tests/autoack/rules.h"
#include "tests/system/subjects.h"

namespace Zovoru::test {
namespace {

struct AutoAck : AutoAckTest {
  using AutoAckTest::change;
  using AutoAckTest::listed;
  using AutoAckTest::manager;
  using AutoAckTest::parameters;
};

void stock() {
  EXPECT_OK(AutoAck::change(Add, {rule("NE|.11"), rule("NE|.12", Timed), rule("NE|.13"),
                                  rule("NE|.14", Timed), rule("NE|.9"), rule("NE|.8,.9")}));
}

std::string decisionOn(const std::string& ne, int8_t level) {
  const AlmRecord_t alarm = cleared(ne, level, 100 * kSecondsPerDay);
  return joined(AutoAck::manager().needRealTimeAck(alarm),
                AutoAck::manager().needDelayTimeAck(alarm));
}

void report(Picture& picture) {
  for (const int32_t ruleSet : {LevelRules, CustomRules}) {
    for (const std::string& line : AutoAck::listed(ruleSet)) {
      picture["auto-acknowledge rule " + std::to_string(leadingNumber(line))] += line;
    }
  }
  std::istringstream parameters(AutoAck::parameters());
  parameters >> picture["auto-acknowledge mode"] >> picture["auto-acknowledge delay"] >>
      picture["auto-acknowledge start"];
  for (int32_t number = 8; number <= 18; ++number) {
    const std::string ne = "." + std::to_string(number);
    picture["acknowledging on " + ne] = decisionOn(ne, 1);
  }
  picture["acknowledging of level 2"] = decisionOn(".20", 2);
}

// There is room for few rules, so a round leaves none behind, and rewrites one of the stock.
void work(int32_t serial) {
  const std::string ne = ownNE(serial);
  AutoAckAttrList rules{rule("NE|" + ne + ".1"), rule("NE|" + ne + ".2", Timed)};
  ASSERT_OK(AutoAck::manager().setAckCond(kAlice, Add, rules, serial % 7, "", {"a", "b"}, 2));
  EXPECT_EQ(decisionOn(ne + ".1", 1).front(), '1');
  EXPECT_OK(AutoAck::change(Update, {rule(serial % 3 ? "NE|.11" : "NE|.18", serial % 2, 1)}));
  EXPECT_OK(AutoAck::change(Delete, {rules.front()}));
  EXPECT_OK(AutoAck::manager().delMO(ne));
}

}  // namespace

// setAckCond stores the mode, the rules, the delay and the start time in one transaction.
Subject autoAckRules() {
  using enum Promise;
  // The rules are read from their text beforehand, so that memory failing in a change fails in
  // the manager.
  const auto add = [rules = AutoAckAttrList{rule("NE|.15"), rule("NE|.16", Timed)}] {
    return AutoAck::change(Add, rules);
  };
  const auto update = [rules =
                           AutoAckAttrList{rule("NE|.17", Timed, 1), rule("NE|.12", RealTime, 2)}] {
    return AutoAck::change(Update, rules);
  };
  const auto remove = [rules = AutoAckAttrList{rule("", RealTime, 3), rule("", Timed, 4)}] {
    return AutoAck::change(Delete, rules);
  };
  const auto everything = [rules = AutoAckAttrList{rule("LEVEL|2", Timed, -2)}] {
    return AutoAck::change(UpdateLevelRules, rules, 3, "02:30");
  };
  return {
      stock,
      report,
      work,
      {{"AutoAckAdd", AllOrNothing, add},
       {"AutoAckUpdate", AllOrNothing, update},
       {"AutoAckDelete", AllOrNothing, remove},
       {"AutoAckDelMO", AllOrNothing, [] { return AutoAck::manager().delMO(kDeletedNE); }},
       {"AutoAckLevelsAndParameters", AllOrNothing, everything},
       {"AutoAckMode", AllOrNothing, [] { return AutoAck::manager().setAckMode(LevelRules); }}}};
}

}  // namespace Zovoru::test
