/*
 * Tests which filter rules and time conditions are accepted, how two rules are compared and what a
 * rule says about its scope. Rules are written as text, with "|" between parameters, "=" after the
 * key and "," between values, and rule() turns that into the structure that the static checks
 * take. Cases that text cannot express are built as structures by hand. The tests of time
 * conditions need no host: they parse a text into a tagTimeCond and then judge moments against it.
 */
#include "platform/alarm/time_condition.h"
#include "tests/filter/rules.h"

namespace Zovoru::test {
namespace {

struct Engine final : CAlmFiltRuleMgrBase {
  using CAlmFiltRuleMgrBase::CheckShieldConValid;
  using CAlmFiltRuleMgrBase::IsCondActive;
  using CAlmFiltRuleMgrBase::IsSameCond;
};

// By value, because CheckShieldConValid edits the rule it is given; the caller's rule stays as it
// was.
bool isValid(QzFMAlarmShieldAttr checked) { return Engine::CheckShieldConValid(checked); }

class RuleValidation : public HostTest {};

TEST_F(RuleValidation, AcceptsValuesUpToTheirLimits) {
  // Many of these sit right at a limit whose other side is refused in the next test: 3600 passes
  // and 3601 does not, LEVEL 5 passes and 6 does not. Keys are case-sensitive: TIMECOND takes any
  // text here, while TimeCond is parsed.
  for (const char* text :
       {"FDN=.,.1.2,.räck 'a'=%", "NETYPE=-1,100000", "INFO=-1,-1,7,9", "LEVEL=1,5", "TYPE=1,6",
        "CATEGORY=2", "TIMEMODE=1", "STARTTIME=00000000,000000", "ENDTIME=20240229,235959",
        "TimeCond=;", "DELAYTIME=3600", "PRIORITY=-1000000000", "PRIORITY=1000000000", "ACTIVE=0",
        "EXTENDINFO=UNLIKE,a,b", "NE=unchecked", "TIMECOND=unchecked", "MEMO="}) {
    EXPECT_TRUE(isValid(rule(text))) << text;
  }
}

TEST_F(RuleValidation, SaysWhyItRefusesACondition) {
  // The reasons are read from the traces, and Info traces are off unless a test turns them on.
  changeSettings([](Settings& changed) { changed.traceLevel = TraceLevel::Info; });
  // 257 and 4294967297 would both become 1 if they were narrowed to 8 or 32 bits before the range
  // check. INFO takes its values in pairs, so three values fail by their count, and "1,-2" by its
  // content.
  const std::vector<std::pair<Texts, std::string>> cases{
      {{"FDN=", "FDN=1.2", "FDN=.1.", "FDN=.1..2", "FDN=.a\nb", "FDN=.\xff"}, "FDN is invalidate."},
      {{"NETYPE=-2", "NETYPE=1x", "NETYPE=4294967297"}, "NEType is invalidate."},
      {{"INFO=1,2,3"}, "PARAM_INFO is invalidate."},
      {{"INFO=1,-2", "INFO=1,2,x,2"}, "INFO is invalidate."},
      {{"LEVEL=0", "LEVEL=1,6", "LEVEL=257"}, "LEVEL is invalidate."},
      {{"TYPE=7"}, "TYPE is invalidate."},
      {{"CATEGORY=1,3"}, "PARAM_CATEGORY is invalidate."},
      {{"CATEGORY=4", "CATEGORY=257"}, "CATEGORY is invalidate."},
      {{"TIMEMODE=2"}, "TIMEMODE is invalidate."},
      {{"STARTTIME=20240101"}, "PARAM_STARTENDTIME is invalidate."},
      {{"STARTTIME=20230229,000000", "ENDTIME=20240101,240000", "ENDTIME=20240101,006000",
        "ENDTIME=+20240101,000000"},
       "STARTENDTIME is invalidate."},
      {{"TimeCond=", "TimeCond=;,;"}, "PARAM_TIMECOND is invalidate."},
      {{"DELAYTIME=3601", "DELAYTIME=-1"}, "DELAYTIME is invalidate."},
      {{"PRIORITY=1,2"}, "the size of PARAM_PRIORITY is invalidate.Size:2"},
      {{"PRIORITY=1000000001"}, "PARAM_PRIORITY is invalidate.value:1000000001"},
      {{"ACTIVE=2"}, "ACTIVE is invalidate."},
      {{"EXTENDINFO=LIKE"}, "PARAM_EXTENDINFO is invalidate."},
      {{"EXTENDINFO=like,"}, "EXTENDINFO is invalidate.first filter is like"},
      {{"EXTENDINFO=LIKE,x,"}, "EXTENDINFO have empty filter."},
  };
  for (const auto& [texts, reason] : cases) {
    for (const std::string& text : texts) {
      EXPECT_FALSE(isValid(rule(text))) << text;
      // The method's name directly before the reason matters: "INFO is invalidate." alone would
      // also be found in "PARAM_INFO is invalidate."
      EXPECT_THAT(host.traces.take(), Contains(HasSubstr("CheckShieldConValid," + reason))) << text;
    }
  }
}

TEST_F(RuleValidation, RefusesWhatWouldNotReadBack) {
  EXPECT_FALSE(isValid({}));
  // A parameter without any value is refused, whereas "MEMO=" above, with an empty text as its
  // value, passes.
  EXPECT_FALSE(isValid({0, {{"MEMO", {}}}}));
  // Written as text, this key would split at the bar into two parameters, X and LEVEL=9.
  EXPECT_FALSE(isValid({0, {{"X|LEVEL", {"9"}}}}));
  EXPECT_FALSE(isValid({0, {{"LEVEL=9", {"1"}}}}));
}

TEST_F(RuleValidation, DropsRepeatedValuesAndPairs) {
  auto checked = rule("FDN=.a,.b,.a|LEVEL=1,1,2|TYPE=1|INFO=1,2,2,1,1,2,1,3|NE=.a,.a");
  // Called directly, as isValid would edit only its own copy.
  EXPECT_TRUE(Engine::CheckShieldConValid(checked));
  // INFO is compared by pairs: (1,2), (2,1), (1,2), (1,3) loses only its third pair. The repeated
  // NE value stays.
  EXPECT_EQ(checked, rule("FDN=.a,.b|LEVEL=1,2|TYPE=1|INFO=1,2,2,1,1,3|NE=.a,.a"));
}

TEST_F(RuleValidation, SamenessIgnoresOrderActivityMemoAndPriority) {
  // The last of a repeated key counts. An odd INFO list equals nothing, not even itself. For NE
  // the number of values must agree and each value on the left must occur on the right, so "a,a"
  // matches "a,b" but not the reverse: the order of the arguments matters.
  const std::vector<std::tuple<const char*, const char*, bool>> cases{
      {"LEVEL=1,2|TYPE=3|ACTIVE=1|MEMO=a", "TYPE=3|LEVEL=2,1|ACTIVE=0|PRIORITY=5", true},
      {"INFO=1,2,3,4", "INFO=3,4,1,2", true},
      {"INFO=1,2,3,4", "INFO=1,4,3,2", false},
      {"INFO=1,2,3", "INFO=1,2,3", false},
      {"LEVEL=1", "LEVEL=1|TYPE=1", false},
      {"LEVEL=1", "TYPE=1", false},
      {"LEVEL=1|LEVEL=2", "LEVEL=2", true},
      {"NE=a,a", "NE=a,b", true},
      {"NE=a,b", "NE=a,a", false},
      {"NE=a", "NE=a,a", false},
  };
  for (const auto& [a, b, same] : cases) {
    EXPECT_EQ(Engine::IsSameCond(rule(a), rule(b)), same) << a << " and " << b;
  }
}

TEST_F(RuleValidation, OnlyAFirstValueStandsForAllNEs) {
  for (const char* text : {"NETYPE=-1", "FDN=.,.1", "NETYPE=7|NE=."}) {
    EXPECT_TRUE(Engine::isAllNEFilterRule(rule(text).Params)) << text;
  }
  // The value that stands for all depends on the key: -1 for NETYPE, "." for FDN and NE. It counts
  // only in first place.
  for (const char* text : {"NETYPE=1,-1", "FDN=.1,.", "NE=-1", "MEMO=."}) {
    EXPECT_FALSE(Engine::isAllNEFilterRule(rule(text).Params)) << text;
  }
  // Both methods have to cope with a key that has no first value to look at.
  const FilterParamList noNETypes{{"NETYPE", {}}};
  EXPECT_FALSE(Engine::isAllNEFilterRule(noNETypes));
  EXPECT_FALSE(Engine::isSelectNEType(noNETypes));
}

TEST_F(RuleValidation, ARuleThatDoesNotSaySoIsInactive) {
  EXPECT_EQ(Engine::IsCondActive(rule("LEVEL=2|ACTIVE=1")), 1);
  EXPECT_EQ(Engine::IsCondActive(rule("LEVEL=2")), 0);
}

TEST(TimeCondition, RefusesMalformedTexts) {
  // One semicolon is required, with weekdays 1 to 7 before it and ranges after it. Hours need two
  // digits, a range may not be empty, and 24:00 can only end one.
  for (const char* text : {"", "1", "1;;", "0;", "8;", "12;", "1,;", ";8:00-09:00", ";08:00",
                           ";08:00-08:00", ";08:60-09:00", ";08:00-24:01", ";24:00-01:00"}) {
    tagTimeCond condition;
    EXPECT_FALSE(isStr2TimeCond(text, condition)) << text;
  }
}

TEST(TimeCondition, IsMetOnItsWeekdaysInsideItsRanges) {
  constexpr int64_t kHour = 3600;
  // The epoch fell on a Thursday, so four days, 345600 seconds, lead to the first Monday at
  // midnight.
  constexpr int64_t kMonday = 4 * 24 * kHour;  // 1970-01-05.
  // An offset of -1 is Sunday 23:59:59, and Sunday is day 7. A range includes its start but not
  // its end: 09:00 is outside 08:00-09:00 and inside 08:00-09:00:01. A range over midnight covers
  // both ends of the named day itself, here Monday at 05:00 and at 23:00.
  const std::vector<std::tuple<const char*, int64_t, bool>> cases{
      {"1;", 0, true},
      {"1;", -1, false},
      {"2,7;", -1, true},
      {";08:00-09:00", 8 * kHour, true},
      {";08:00-09:00", 9 * kHour, false},
      {";01:00-02:00,08:00-09:00:01", 9 * kHour, true},
      {";23:00-24:00", -1, true},
      {"1;22:00-06:00", 23 * kHour, true},
      {"1;22:00-06:00", 5 * kHour, true},
      {"1;22:00-06:00", 12 * kHour, false},
  };
  for (const auto& [text, sinceMonday, met] : cases) {
    tagTimeCond condition;
    ASSERT_TRUE(isStr2TimeCond(text, condition)) << text;
    EXPECT_EQ(IsMeetTimeCond(condition, kMonday + sinceMonday), met) << text << " " << sinceMonday;
  }
}

}  // namespace
}  // namespace Zovoru::test
