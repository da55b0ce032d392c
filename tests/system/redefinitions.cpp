// Redefinition rules, the alarm names that follow them, and the ADMC set.
#include "fm/admc_config.h"
#include "tests/redefine/redefine_test.h"
#include "tests/system/subjects.h"

namespace Zovoru::test {
namespace {

constexpr int32_t kNamedKinds = 8;
constexpr const char* kNames = "alarm name";

// The using declarations republish the fixture's helpers, so the free functions below can call
// them without being tests themselves.
struct Redefine : RedefineTest {
  using RedefineTest::add;
  using RedefineTest::manager;
  using RedefineTest::modify;
  using RedefineTest::remove;
  using RedefineTest::stored;
};

CAlarmExpOperator& names() { return *CAlarmExpOperator::instance(); }

// The list of failed kinds is dropped, so a caller learns of a failure from the result code alone.
int32_t changeADMC(int32_t operation, const std::list<AlarmInfo_t>& kinds) {
  FailedKinds failures;
  return CADMCConfigMgr::instance()->manageADMCConfig(operation, kinds, failures);
}

// A rule of the stock has its alarm id as its id.
Rule renaming(int32_t id) { return withId(id, ruleFor(id, {".11", ".12"}, "renamed")); }

// Shares the kinds out so that the rule changes below do not meet: rules 1 and 2 are there to
// modify, 3 and 4 to delete, while 5 and 6 name the NE that gets deleted. Kinds 7 and 8 have a
// base name but no rule, which leaves them free for the add.
void stock() {
  AlmExpList base;
  for (int32_t id = 1; id <= kNamedKinds; ++id) base.push_back({{7, id}, "base"});
  EXPECT_OK(names().storeBaseNames(base));
  EXPECT_OK(Redefine::add({renaming(1), renaming(2), renaming(3), renaming(4),
                           ruleFor(5, {".9"}, "renamed"), ruleFor(6, {".8", ".9"})})
                .result);
  EXPECT_OK(changeADMC(CADMCConfigMgr::kReplaceSet, {{7, 1}, {7, 2}}));
}

void report(Picture& picture) {
  const Outcome stored = Redefine::stored();
  // The owners come as a list parallel to the rules, so this iterator must advance exactly once
  // per rule.
  auto owner = stored.owners.begin();
  for (const Rule& rule : stored.done) {
    // Appending rather than assigning makes a rule id that turns up twice show as a longer text
    // instead of hiding the first rule.
    picture["redefinition rule " + std::to_string(rule.m_RuleID)] += joined(
        rule.m_AlarmInfo.AlarmID, rule.m_NewName, testing::PrintToString(rule.m_NEs), *owner++);
  }
  for (int32_t id = 1; id <= kNamedKinds; ++id) {
    // The name is written straight into the picture, under a key such as "alarm name|3|".
    EXPECT_OK(names().getAlarmName({7, id}, picture[joined(kNames, id)]));
  }
  std::list<AlarmInfo_t> kinds;
  EXPECT_OK(CADMCConfigMgr::instance()->getADMCRules(kinds));
  // The whole set is one item, "1|2|" after the stock, because a replacement has to swap it as a
  // whole.
  for (const AlarmInfo_t& kind : kinds) picture["ADMC set"] += joined(kind.AlarmID);
}

// All rounds rename the same few kinds, each on NEs of its own.
void work(int32_t serial) {
  const std::string ne = ownNE(serial);
  // Serial 6 renames kind 3 (1 + 6 % 4) on ".100.6.1", and gives kind 106 a rule on ".100.6.1" and
  // ".100.6.2".
  const Outcome added = Redefine::add({ruleFor(1 + serial % 4, {ne + ".1"}, "name " + ne),
                                       ruleFor(100 + serial, {ne + ".1", ne + ".2"})});
  // This has to stop the round, since front() below needs a stored rule.
  ASSERT_OK(added.result);
  Rule changed = added.done.front();
  changed.m_NewName += " again";
  EXPECT_OK(Redefine::modify({changed}, {added.done.front()}).result);
  EXPECT_OK(Redefine::remove({changed}).result);
  // The renaming rule is gone by now, so of this round's rules just the second one still names the
  // NE.
  EXPECT_OK(Redefine::manager().delMO(ne + ".1"));
  EXPECT_OK(changeADMC(CADMCConfigMgr::kAddRule, {{7, 100 + serial}}));
}

int32_t add() {
  return Redefine::add({ruleFor(7, {".11", ".12"}, "new"), ruleFor(8, {}, "new")}).result;
}

int32_t modify() {
  // The second list holds the rules as the stock stored them, so it must change together with the
  // stock.
  return Redefine::modify({withId(1, ruleFor(1, {}, "modified")), withId(2, ruleFor(2, {".13"}))},
                          {renaming(1), renaming(2)})
      .result;
}

int32_t remove() { return Redefine::remove({renaming(3), renaming(4)}).result; }

int32_t storeBaseNames() { return names().storeBaseNames({{{7, 5}, "other"}, {{7, 6}, "other"}}); }

int32_t mergeNames() {
  return CAlarmRedefineMgr::mergeRedefinedNameToAlmExp({renaming(5), renaming(6)});
}

}  // namespace

Subject redefinitions() {
  using enum Promise;
  return {stock,
          report,
          work,
          {{"RedefineAdd", ItemByItem, add},
           {"RedefineModify", ItemByItem, modify},
           {"RedefineDelete", ItemByItem, remove},
           {"RedefineDelMO", AllOrNothing, [] { return Redefine::manager().delMO(kDeletedNE); }},
           {"NamesStoreBase", AllOrNothing, storeBaseNames},
           {"NamesMerge", AllOrNothing, mergeNames},
           {"ADMCReplace", AllOrNothing,
            [] {
              // Keeps kind 2, drops 1 and brings in 3, so a half-done replacement would differ
              // from both the old set and the new.
              return changeADMC(CADMCConfigMgr::kReplaceSet, {{7, 2}, {7, 3}});
            }},
           {"ADMCAdd", AllOrNothing, [] {
              return changeADMC(CADMCConfigMgr::kAddRule, {{7, 4}});
            }}}};
}

}  // namespace Zovoru::test
