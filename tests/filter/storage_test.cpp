/*
 * Checks that rules survive the way into the tables and back, and that a failing statement leaves
 * the manager and the tables in agreement. Tests of the first fixture restart the manager to read
 * rules back, or use failEachStatement() to break a change at its first statement, then its
 * second, and so on. The second fixture puts the same rule through both managers, with and without
 * a restart, and compares what they answer.
 */
#include <tuple>

#include "tests/filter/rules.h"

namespace Zovoru::test {
namespace {

class StoredFilterRules : public FilterRuleTest {
 protected:
  Rules afterRestart() {
    restart();
    Rules held;
    StringList owners;
    EXPECT_OK(shield().queryAlarmShieldAttr(held, owners));
    return held;
  }

  // Runs the change on two fresh rules again and again, with its first, second, ... statement
  // failing. `check` gets the result and the number of rules that differ afterwards.
  void failEachStatement(const std::function<int32_t()>& change,
                         const std::function<void(int32_t, size_t)>& check) {
    // The loop has no fixed end: once nth is larger than the number of statements that the change
    // runs, nothing fails and it stops. That last, undisturbed run is not passed to `check`.
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE("statement " + std::to_string(nth));
      const std::set<std::string> before = startWithTwoRules();
      // Held in an optional so that the failure can be lifted before the checks below, which run
      // statements of their own.
      std::optional<FailingStatement> failing(std::in_place, nth);
      const int32_t result = change();
      if (!failing->happened()) break;
      failing.reset();

      const Texts held = heldBy(shield());
      // Collects ids and not texts, because an updated rule differs twice, by its new text and by
      // its missing old one, but must count once. The first loop finds new and changed rules, the
      // second changed and deleted ones.
      std::set<int32_t> differing;
      for (const std::string& text : held) {
        if (!before.contains(text)) differing.insert(leadingNumber(text));
      }
      for (const std::string& text : before) {
        if (std::ranges::count(held, text) == 0) differing.insert(leadingNumber(text));
      }
      check(result, differing.size());
      // A change is announced exactly when something changed, also when the call as a whole
      // reported a failure.
      EXPECT_EQ(notices().empty(), differing.empty());
      EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation"), SizeIs(held.size()));
      restart();
      EXPECT_THAT(heldBy(shield()), testing::UnorderedElementsAreArray(held));
    }
  }

 private:
  // Both rules name .1, so removing that object would delete the first and shrink the second to
  // .2: one call that has to make two kinds of change.
  std::set<std::string> startWithTwoRules() {
    startEmpty();
    EXPECT_OK(add({rule("ACTIVE=1|NE=.1"), rule("ACTIVE=1|NE=.1,.2")}));
    notices();
    const Texts held = heldBy(shield());
    return {held.begin(), held.end()};
  }
};
ON_BOTH_DATABASES(StoredFilterRules);

TEST_P(StoredFilterRules, ReadBackWithAwkwardValues) {
  // Holds the separators of the rule text, quotes, a backslash, pattern characters of SQL, text
  // that looks like an escape, and characters outside ASCII.
  const std::string awkward = "it's \"50%\" a|b,c;d &amp- =? :x \\ 告警";
  // Built from its parts, since readRuleText() would split the value at its separators. The
  // repeated .9 in NE must come back as well, in its place.
  const QzFMAlarmShieldAttr full{1,
                                 {{"ACTIVE", {"1"}},
                                  {"MEMO", {awkward}},
                                  {"EXTENDINFO", {"LIKE", awkward, "|"}},
                                  {"TimeCond", {"1,2;08:00-09:00"}},
                                  {"SPECIALALARMSTATUS", {""}},
                                  {"NE", {".9", ".1", ".9"}},
                                  {"FDN", {"." + awkward}},
                                  {"NETYPE", {"7"}}}};
  const auto onlySources = rule("ACTIVE=0|MEMO=|FDN=.,.1", 2);
  ASSERT_OK(add({full, onlySources}));
  EXPECT_THAT(afterRestart(), ElementsAre(full, onlySources));

  // The awkward name must also be found by the removal, and not just stored: the first rule loses
  // its FDN and is the one rule processed.
  ASSERT_OK(shield().delMO("." + awkward, found, processed));
  EXPECT_EQ(processed, 1);
}

TEST_P(StoredFilterRules, ReadBackInTheirStoredForm) {
  ASSERT_OK(add({rule("TYPE=3|LEVEL=1,2|OTHER=a&cma-b")}));
  const auto stored = rule("ACTIVE=0|MEMO=|TYPE=3|LEVEL=1,2|OTHER=a&cma-b|NETYPE=-1", 1);
  EXPECT_THAT(afterRestart(), ElementsAre(stored));
  // Reads a second time to show that loading does not itself alter what is stored.
  EXPECT_THAT(afterRestart(), ElementsAre(stored));
  // The sources lie in a table of their own, including the NETYPE=-1 that was filled in, and
  // AlarmRule holds the other conditions without ACTIVE and MEMO.
  EXPECT_THAT(sql("select ID, NESource from tbl_alarm_shield_id"), ElementsAre("1|NETYPE=-1"));
  EXPECT_THAT(sql("select AlarmRule from tbl_alarm_shield_rule"),
              ElementsAre("TYPE=3|LEVEL=1,2|OTHER=a&cma-b|"));
}

TEST_P(StoredFilterRules, CutAMemoInsideNoCharacterOrEscape) {
  // The limit of 300 counts characters, not bytes, as the second case shows. It applies to the
  // escaped memo, where "|" takes five characters: 295 and 5 make 300, so the "|" just fits and
  // the b is cut. After 296 characters it would need 301, so it is dropped whole, not left as half
  // an escape.
  const std::vector<std::pair<std::string, std::string>> cases{
      {std::string(301, 'a'), std::string(300, 'a')},
      {"é" + std::string(298, 'a') + "告警", "é" + std::string(298, 'a') + "告"},
      {std::string(295, 'a') + "|b", std::string(295, 'a') + "|"},
      {std::string(296, 'a') + "|b", std::string(296, 'a')},
  };
  ASSERT_OK(add({rule("LEVEL=1")}));
  for (const auto& [given, kept] : cases) {
    ASSERT_OK(update({{1, {{"MEMO", {given}}}}}));
    EXPECT_THAT(afterRestart().front().Params, Contains(FilterParam{"MEMO", {kept}}));
  }
}

// The memo and NE source columns hold no NUL, so such a value would not come back.
TEST_P(StoredFilterRules, RefuseValuesThatTheTablesCannotHold) {
  ASSERT_OK(add({rule("ACTIVE=1|NE=.1")}));
  notices();
  const Texts held = heldBy(shield());
  // The lengths are given because a string made from the literal alone would end at the NUL.
  for (const FilterParam& unstorable : {FilterParam{"MEMO", {std::string("a\0b", 3)}},
                                        FilterParam{"NE", {std::string(".2\0", 3)}}}) {
    SCOPED_TRACE(unstorable.Name);
    EXPECT_NE(add({{0, {{"ACTIVE", {"1"}}, unstorable}}}), Result::Ok);
    EXPECT_NE(update({{1, {{"ACTIVE", {"1"}}, {"NE", {".1"}}, unstorable}}}), Result::Ok);
  }
  EXPECT_THAT(notices(), IsEmpty());
  EXPECT_EQ(heldBy(shield()), held);
  restart();
  EXPECT_EQ(heldBy(shield()), held);
}

TEST_P(StoredFilterRules, KeepTheOrderOfTheirNESourcesWhereverTheRowsLie) {
  ASSERT_OK(add({rule("ACTIVE=1|FDN=.,.1")}));
  // Writes the id that the row already has. This changes no value but may move the row behind the
  // other one. If the load followed the place of the rows, "." would come second and no longer
  // stand for all NEs.
  sql("update tbl_alarm_shield_id set ID = 1 where NESource = 'FDN=.'");
  restart();
  EXPECT_THAT(heldBy(shield()), ElementsAre("1 ACTIVE=1|FDN=.,.1|"));
}

TEST_P(StoredFilterRules, DebrisNeverBecomesPartOfARule) {
  // Leaves one stray row in each of four tables. The new rule gets id 8, past the 7 of the stray
  // owner row, so it inherits nothing from it, and the row left under 8 in the temporary table
  // must not become one of its sources.
  sql("insert into tbl_alarm_shield_rule values (5, 1, 'damaged|', '')");
  sql("insert into tbl_alarm_shield_id values (6, 'NE=.stray')");
  sql("insert into tbl_func_rule_relation values ('alm_shield', 7, 'stray')");
  sql("insert into t_shield_id_tmp values (8, 'NE=.crashed')");
  ASSERT_OK(add({rule("ACTIVE=1|NE=.1")}));
  EXPECT_THAT(host.traces.take(), ElementsAre(HasSubstr("Filterinfo is invalid.RuleID=5")));
  EXPECT_THAT(heldBy(shield()), ElementsAre("8 ACTIVE=1|NE=.1|"));
  EXPECT_THAT(sql("select ID, NESource from tbl_alarm_shield_id"), ElementsAre("8|NE=.1"));
  EXPECT_THAT(sql("select ID from t_shield_id_tmp"), IsEmpty());
}

TEST_P(StoredFilterRules, AFailedLoadHoldsOnlyWholeRulesAndFailsQueriesAndChanges) {
  ASSERT_OK(add({rule("ACTIVE=1|NE=.1"), rule("ACTIVE=1|NE=.2")}));
  restart();
  {
    // The sources are read rule by rule during the load, so a failure at the second leaves rule 1
    // complete and rule 2 out altogether, not held without its NEs.
    const FailingStatement secondRule("select NESource", 2);
    EXPECT_THAT(heldBy(shield()), ElementsAre("1 ACTIVE=1|NE=.1|"));
  }
  QzFMAlarmShieldAttrList listed;
  StringList listedOwners;
  NameValueList texts;
  // The database answers again by now, but the manager knows that its list is incomplete. Queries
  // still hand out what was loaded, together with Fail, and changes are refused.
  EXPECT_EQ(shield().queryAlarmShieldAttr(listed, listedOwners), Result::Fail);
  EXPECT_THAT(listedOwners, SizeIs(1));
  EXPECT_EQ(shield().queryAlarmShieldNameValue(texts), Result::Fail);
  EXPECT_EQ(add({rule("NE=.2")}), Result::Fail);
  EXPECT_EQ(update({rule("NE=.2", 1)}), Result::Fail);
  EXPECT_EQ(remove({{2}}), Result::Fail);
  EXPECT_EQ(shield().delMO(".2", found, processed), Result::Fail);

  // A new manager loads afresh. That the add is now a duplicate proves that rule 2 was read this
  // time.
  QzFMAlarmShieldManager::destroy();
  EXPECT_EQ(add({rule("NE=.2")}), Result::DuplicateRule);
}

TEST_P(StoredFilterRules, AnOutageRefusesChangesAndReusesNoId) {
  ASSERT_OK(add({rule("ACTIVE=1|NE=.1")}));
  restart();
  // Creates the manager while the database still answers, so that the calls below meet the outage
  // in their own work and not in the load.
  shield();
  {
    const DatabaseOutage outage;
    EXPECT_EQ(add({rule("NE=.2")}), Result::NoConnection);
    EXPECT_EQ(update({rule("NE=.2", 1)}), Result::NoConnection);
    EXPECT_EQ(remove({{1}}), Result::NoConnection);
    EXPECT_EQ(shield().delMO(".1", found, processed), Result::NoConnection);
  }
  // The add refused during the outage took no id, so this one gets 2.
  ASSERT_OK(add({rule("NE=.2")}));
  EXPECT_THAT(heldBy(shield()), ElementsAre("1 ACTIVE=1|NE=.1|", "2 ACTIVE=0|NE=.2|"));
}

TEST_P(StoredFilterRules, OneFailedRowFailsEveryRuleOfAnAdd) {
  const FailingStatement secondRule("insert into tbl_alarm_shield_rule", 2);
  EXPECT_EQ(add({rule("LEVEL=1"), rule("LEVEL=2"), rule("LEVEL=3")}), Result::WriteFailed);
  // Counts the whole batch: the first rule, whose insert had succeeded, and the third as well as
  // the second.
  EXPECT_EQ(failed, 3U);
}

TEST_P(StoredFilterRules, AnAddIsAllOrNothing) {
  failEachStatement(
      [&] {
        return add({rule("ACTIVE=1|NE=.3"), rule("ACTIVE=1|NE=.4")});
      },
      [](int32_t result, size_t added) {
        // Leaves room for a statement whose failure the add can survive. Whatever the result, one
        // rule of the two must not be there alone.
        EXPECT_EQ(added, result == Result::Ok ? 2U : 0U) << result;
      });
}

TEST_P(StoredFilterRules, RemovingAnObjectIsAllOrNothing) {
  failEachStatement([&] { return shield().delMO(".1", found, processed); },
                    [&](int32_t result, size_t differing) {
                      EXPECT_EQ(result, Result::Fail);
                      EXPECT_EQ(differing, 0U);
                      EXPECT_EQ(processed, 0);
                    });
}

TEST_P(StoredFilterRules, UpdatesAndDeletesChangeEachRuleWholeOrNotAtAll) {
  // Ties the result to what really changed: two rules mean Ok and a count of 0, one means Partial
  // and 1, none means another result and 2.
  const auto resultSaysHowMany = [&](int32_t result, size_t differing) {
    EXPECT_EQ(result == Result::Ok, differing == 2) << result;
    EXPECT_EQ(result == Result::Partial, differing == 1) << result;
    EXPECT_EQ(failed, 2 - differing);
  };
  const Rules rewritten{rule("ACTIVE=0|NE=.3", 1), rule("ACTIVE=0|NE=.4", 2)};
  failEachStatement([&] { return update(rewritten, {"a", "b"}); }, resultSaysHowMany);
  failEachStatement([&] { return remove({{1}, {2}}); }, resultSaysHowMany);
}

// What the managers answer about one rule, each answer as a text.
struct Answers {
  Texts listed;     // The listing, each rule followed by its owner.
  Texts announced;  // The notices of its addition, and then those of its deletion.
  // The lookups by id, the result of adding the rule again and, for the shield manager, whether
  // everything is hidden.
  std::string lookups;

  bool operator==(const Answers&) const = default;
};

void PrintTo(const Answers& answers, std::ostream* out) {
  *out << testing::PrintToString(answers.listed) << testing::PrintToString(answers.announced)
       << answers.lookups;
}

class ReloadedFilterRules : public FilterRuleTest {
 protected:
  // Adds the rule to an empty store, or puts it in place of another by an update, restarts if
  // asked to, and asks about it.
  template <class Manager>
  Answers answersAbout(Manager& (*manager)(), const QzFMAlarmShieldAttr& given, bool updating,
                       bool restarting) {
    startEmpty();
    Answers answers;
    Rules rules{given};
    if (updating) {
      Rules first{rule("LEVEL=4|NE=.99")};
      EXPECT_OK(addTo(manager(), first));
      notices();
      // The store was emptied just before, so the rule to be replaced has id 1.
      rules.front().FilterID = 1;
      Rules updated;
      // The managers name their update methods differently; the overloads of update() below pick
      // the right one by the type of the manager.
      EXPECT_OK((manager().*update(manager()))(rules, updated, {"owner"}, failed));
      EXPECT_EQ(updated, rules);
    } else {
      EXPECT_OK(addTo(manager(), rules));
    }
    answers.announced = notices();
    if (restarting) restart();
    Rules listed;
    StringList owners;
    EXPECT_OK(manager().queryAlarmShieldAttr(listed, owners));
    // The add or update rewrote `rules`, so this compares what the caller was told with what is
    // listed, after a reload too.
    EXPECT_EQ(listed, rules) << "as the caller was told";
    // Moves along with the rules, since the listing pairs rules and owners by position.
    auto owner = owners.begin();
    for (const QzFMAlarmShieldAttr& rule : listed) {
      answers.listed.push_back(testing::PrintToString(rule) + " " + *owner++);
    }
    std::ranges::copy(heldBy(manager()), std::back_inserter(answers.listed));

    StringList fdns;
    manager().getSomeShieldAttr(1, fdns);
    // duplicateOf() really tries the add once more, with the rule as first given, to see whether
    // the manager recognises it beside its rewritten form.
    answers.lookups = testing::PrintToString(std::tuple(manager().isAllNeFilterRule(1),
                                                        manager().isSelectNEType(1), fdns,
                                                        duplicateOf(manager(), given)));
    // Decided at compile time, so the call is not compiled for the northbound manager.
    if constexpr (std::is_same_v<Manager, QzFMAlarmShieldManager>) {
      answers.lookups += manager().isExistAllNeFilterCond() ? " hides all" : "";
    }
    // The notices of the deletion are compared too, since they are made from what the manager
    // holds, which after a restart comes from the tables.
    EXPECT_OK(removeFrom(manager(), {{1}}));
    std::ranges::copy(notices(), std::back_inserter(answers.announced));
    return answers;
  }

 private:
  static auto update(QzFMAlarmShieldManager& /*manager*/) {
    return &QzFMAlarmShieldManager::updataAlarmShieldAttr;
  }
  static auto update(CNBAlmFilterMgr& /*manager*/) {
    return &CNBAlmFilterMgr::updateNBAlmFiltRules;
  }

  // Gives the result of adding the rule once more.
  template <class Manager>
  int32_t duplicateOf(Manager& manager, const QzFMAlarmShieldAttr& given) {
    // A copy, because an add rewrites the list it is given.
    Rules again{given};
    return addTo(manager, again);
  }

  int32_t addTo(QzFMAlarmShieldManager& manager, Rules& rules) {
    return manager.addAlarmShieldAttr(rules, {"owner"}, failed);
  }
  int32_t addTo(CNBAlmFilterMgr& manager, Rules& rules) {
    return manager.addNBAlmFiltRules(rules, {"owner"}, failed);
  }
  int32_t removeFrom(QzFMAlarmShieldManager& manager, const Rules& rules) {
    return manager.delAlarmShieldAttr(rules, {}, failed);
  }
  int32_t removeFrom(CNBAlmFilterMgr& manager, const Rules& rules) {
    return manager.delNBAlmFiltRules(rules, {}, failed);
  }
};
ON_BOTH_DATABASES(ReloadedFilterRules);

TEST_P(ReloadedFilterRules, AnswerAsTheyDidBeforeARestart) {
  host.clock.zone = {3600, 3600};
  // Forms that the store might not give back as they came: names that occur twice or out of order,
  // ACTIVE=01, an INFO list with two pairs, escapes in values, and a memo whose "&" falls on the
  // limit of 300 characters.
  const std::vector<QzFMAlarmShieldAttr> cases{
      rule("ACTIVE=1|LEVEL=1,2,3,4,5|TYPE=1,2,3,4,5,6"),
      rule("LEVEL=1|CATEGORY=1"),
      rule("MEMO=a|NE=.1|ACTIVE=1|FDN=.0.4|MEMO=b,c|NE=.|LEVEL=2|LEVEL=3"),
      rule("NETYPE=100000|ACTIVE=01|INFO=100000,5,7,9|PRIORITY=3"),
      rule("OTHER=x&cma-y|SPECIALALARMSTATUS=1&vtl-2|FDN=.1,.2"),
      {0, {{"ACTIVE", {"1"}}, {"MEMO", {std::string(299, 'm') + "&"}}, {"NE", {"."}}}},
  };
  for (const QzFMAlarmShieldAttr& given : cases) {
    SCOPED_TRACE(testing::PrintToString(given));
    for (const bool updating : {false, true}) {
      EXPECT_EQ(answersAbout(shield, given, updating, true),
                answersAbout(shield, given, updating, false));
      EXPECT_EQ(answersAbout(northbound, given, updating, true),
                answersAbout(northbound, given, updating, false));
    }
  }
}

}  // namespace
}  // namespace Zovoru::test
