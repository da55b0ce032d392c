/*
 * Converts a redefinition rule to its keyed export form and back, and compares the two ends.
 * RedefineAttr2CommonRule writes the parameters in a fixed order, while RedefineAttrC2I takes them
 * as a map, corrects odd values, and leaves its outputs untouched if the import is incomplete.
 */
#include "fm/redefine_forms.h"

#include "tests/support/fixtures.h"

namespace Zovoru::test {
namespace {

using Params = std::map<std::string, StringList>;

// The NEs are deliberately out of order and the second time condition is empty, so that sorting
// and joining show in the export.
const CAlarmRedefineAttr kRule{7,        9,     1,     3,     2,          4,   false, true,
                               {100, 5}, "new", "old", "why", {"b", "a"}, "x", ""};

// Turns the exported list into the map that the import takes, so that tests can remove or replace
// single keys.
Params exported(const CAlarmRedefineAttr& rule) {
  QzFMAlarmShieldAttr common;
  RedefineAttr2CommonRule(rule, "text", common);
  Params params;
  for (const auto& [key, values] : common.Params) params[key] = values;
  return params;
}

using RedefineForms = HostTest;

TEST_F(RedefineForms, AnExportedRuleIsImportedAsItWas) {
  QzFMAlarmShieldAttr common{1, {{"stale"}}};
  RedefineAttr2CommonRule(kRule, "text", common);
  // The NEs come out sorted, and the time conditions "x" and "" are joined as "x;".
  const FilterParamList expected{
      {"RuleID", {"7"}},        {"TYPE", {"9"}},      {"ACTIVE", {"1"}},
      {"GroupID", {"100"}},     {"AlarmID", {"5"}},   {"IsAllNetwork", {"0"}},
      {"TimeCond", {"x;"}},     {"OldLevel", {"3"}},  {"NewLevel", {"1"}},
      {"OldName", {"old"}},     {"NewName", {"new"}}, {"OldType", {"4"}},
      {"NewType", {"2"}},       {"REMARKS", {"why"}}, {"NE", {"a", "b"}},
      {"Description", {"text"}}};
  EXPECT_EQ(common, (QzFMAlarmShieldAttr{7, expected}));

  // Covers a rule for the whole network, which has no NEs to export.
  CAlarmRedefineAttr whole = kRule;
  whole.m_IsAllNetwork = true;
  whole.m_NEs.clear();
  for (const CAlarmRedefineAttr& given : {kRule, whole}) {
    CAlarmRedefineAttr rule;
    std::string description;
    EXPECT_OK(RedefineAttrC2I(exported(given), description, rule));
    EXPECT_EQ(description, "text");
    // The import does not take over the exported id 7 but sets -100. The exchange puts 7 back, so
    // that the rest can be compared as a whole.
    EXPECT_EQ(std::exchange(rule.m_RuleID, 7), -100);
    EXPECT_EQ(rule, given);
  }
}

TEST_F(RedefineForms, AnImportNormalisesItsValues) {
  // 256 counts as true because it is not zero, though its low byte is. The level keeps only the
  // low byte: 258 - 256 = 2. Time conditions keep two parts, and a missing separator is added
  // unless the text is empty.
  const std::array<const char*, 3> cases[] = {{"ACTIVE", "256", "1"},  {"NewLevel", "258", "2"},
                                              {"GroupID", "x", "0"},   {"TimeCond", "x;y;z", "x;y"},
                                              {"TimeCond", "x", "x;"}, {"TimeCond", "", ""}};
  for (const auto& [key, given, expected] : cases) {
    Params params = exported(kRule);
    // NE may be missing from an import; the list must then end up empty and not keep the NEs that
    // the rule had.
    params.erase("NE");
    // Only the first value of a key counts.
    params[key] = {given, "ignored"};
    CAlarmRedefineAttr rule = kRule;
    std::string description;
    EXPECT_OK(RedefineAttrC2I(params, description, rule));
    EXPECT_THAT(exported(rule)[key], ElementsAre(expected));
    EXPECT_THAT(rule.m_NEs, IsEmpty());
  }
}

TEST_F(RedefineForms, AnIncompleteImportChangesNothing) {
  // The four cases lack REMARKS, lack Description, have a key that the import does not know, and
  // hold nothing at all.
  std::vector<Params> cases(3, exported({.m_NEs = {"c"}}));
  cases[0].erase("REMARKS");
  cases[1].erase("Description");
  cases[2]["unknown"] = {};
  cases.emplace_back();
  for (const Params& params : cases) {
    CAlarmRedefineAttr rule = kRule;
    std::string description = "kept";
    EXPECT_EQ(RedefineAttrC2I(params, description, rule), Result::IncompleteImport);
    EXPECT_EQ(rule, kRule);
    EXPECT_EQ(description, "kept");
  }
}

}  // namespace
}  // namespace Zovoru::test
