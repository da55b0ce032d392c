/*
 * Drives the alarm redefinition manager against the database and compares three views of a change:
 * the returned Outcome, the rules read back and the notices sent out. A test seeds rules with
 * given(), which also discards the notices of the seeding, then calls add(), modify() or remove()
 * and looks at stored() and notices(). Taking the notices empties the recorder, so a check sees
 * what came since the last take. Restarted or destroyed managers show what survives in the tables
 * alone, and FailingStatement and DatabaseOutage make statements fail on purpose.
 */
#include <thread>

#include "tests/redefine/redefine_test.h"

namespace Zovoru::test {
namespace {

// The database refuses it.
Rule unstorable(Rule rule) {
  // The byte 0xff cannot occur in UTF-8, so the rule fails at its own statement, while the other
  // rules of the request can still go through.
  rule.m_Remarks = "\xff";
  return rule;
}

// NE type 7 is the one ruleFor() uses, so kind(n) is the kind of ruleFor(n).
AlarmInfo_t kind(int32_t alarmId) { return {7, alarmId}; }

class RedefineRules : public RedefineTest {
 protected:
  // Each notice as its kind and the ids of its rules.
  std::vector<std::string> notices() {
    std::vector<std::string> texts;
    for (const NameValueEvent& event : host.events.nameValues.take()) {
      texts.push_back(LongToString(event.Kind) + ':');
      for (const auto& [name, value] : event.Values) {
        // A name such as "2;1;7;3;" is cut to the rule id "2". Without a ';' find() gives npos and
        // substr() keeps the whole name.
        texts.back() += ' ' + name.substr(0, name.find(';')) + value;
      }
    }
    return texts;
  }

  // Returns the rules with the ids the manager gave them, which later modify() and remove() calls
  // need.
  RedefineAttrList given(const RedefineAttrList& rules) {
    const Outcome out = add(rules);
    EXPECT_OK(out.result);
    notices();
    return out.done;
  }

  // Replays the notices so far, as the pre-processor does.
  void expectPreprocessorInStep() {
    for (const NameValueEvent& event : host.events.nameValues.take()) {
      for (const FMNameValue_t& pair : event.Values) {
        // Each pair first drops its rule, whatever the notice kind, and only an in-force notice
        // puts it back. The order of notices therefore matters: a withdrawal that came after the
        // new form would leave the rule out.
        m_inForce.erase(leadingNumber(pair.Name));
        if (event.Kind == Notice::RedefineRulesInForce) m_inForce[leadingNumber(pair.Name)] = pair;
      }
    }
    NameValueList table;
    ASSERT_OK(manager().getAlarmRedefineTable(table));
    EXPECT_THAT(table, SizeIs(m_inForce.size()));
    for (const FMNameValue_t& pair : table) {
      // For an id that was never announced, operator[] adds an empty pair, so the names differ and
      // the check fails. The sizes are compared before this loop because such an insertion changes
      // the size.
      EXPECT_EQ(m_inForce[leadingNumber(pair.Name)].Name, pair.Name);
    }
  }

 private:
  // Keyed by rule id and kept between calls, since each take() yields only the notices that are
  // new.
  std::map<int32_t, FMNameValue_t> m_inForce;
};
ON_BOTH_DATABASES(RedefineRules);

TEST_P(RedefineRules, ComeBackWholeAndInOrderOfKindAfterARestart) {
  // Holds a separator, a non-ASCII letter, a quote and NEs out of order, each of which could be
  // damaged on the way through SQL or the text form.
  const Rule full{1,   9,      -1,           2,   3,  4, false, true, kind(5), "a;b",
                  "é", "it's", {".2", ".1"}, "x", "y"};
  const Rule whole = withId(2, ruleFor(3));
  // The id 77 is ignored: an add numbers the rules itself, here 1 and 2.
  EXPECT_THAT(given({withId(77, full), whole}), ElementsAre(full, whole));
  restart();
  EXPECT_EQ(add({ruleFor(4)}).result, Result::TooManyRedefineRules) << "before init";
  manager().init();

  Outcome out = stored();
  // Ordered by kind and not by id: alarm 3 belongs to rule 2 and comes before alarm 5 of rule 1.
  EXPECT_THAT(out.done, ElementsAre(whole, full));
  EXPECT_THAT(out.owners, ElementsAre("b", "a"));
  // The lists still hold two entries from the call before, so a single entry afterwards shows that
  // this call replaces their content.
  EXPECT_OK(manager().getAlarmRedefineAttrs(kBob, kind(5), out.done, out.owners));
  EXPECT_THAT(out.done, ElementsAre(full));
  EXPECT_THAT(out.owners, ElementsAre("a"));

  // The NE list is appended to, so "kept" stays. The whole-network rule of kind 3 adds nothing,
  // and kind 5 adds its two NEs in sorted order.
  StringList fdns{"kept"};
  EXPECT_OK(manager().getNEListFromMem(1, kind(3), fdns));
  EXPECT_OK(manager().getNEListFromMem(1, kind(5), fdns));
  EXPECT_THAT(fdns, ElementsAre("kept", ".1", ".2"));

  NameValueList table{{"kept"}};
  EXPECT_OK(manager().getAlarmRedefineTable(table));
  // The table is appended to as well. The value "a;b" appears encoded, because its bare ';' would
  // otherwise split it into two fields.
  EXPECT_EQ(table,
            (NameValueList{{"kept"},
                           {"2;1;7;3;1;0;0;0;1; ; ; ;"},
                           {"1;1;7;5;-1;2;3;4;0;" + EncodeString("a;b") + " ;x ;y ;.1;.2;"}}));
  // Numbering goes on after the highest stored id, 2, and does not start again at 1.
  EXPECT_THAT(given({ruleFor(4)}), ElementsAre(withId(3, ruleFor(4))));
}

TEST_P(RedefineRules, AnAddGoesOnPastFailuresAndEachRuleKeepsItsOwner) {
  given({ruleFor(1)});
  // The stored whole-network rule already covers .1, so the first rule conflicts and gets no id.
  // The second takes id 2 and fails in the database, and the third still gets id 3.
  const Outcome out = add({ruleFor(1, {".1"}), unstorable(ruleFor(2)), ruleFor(3)});
  EXPECT_EQ(out.result, Result::Partial);
  EXPECT_EQ(out.failedKinds,
            (FailedKinds{{Result::InsertFailed, {kind(2)}}, {Result::RuleConflict, {kind(1)}}}));
  EXPECT_EQ(out.failedRules,
            (FailedRedefineAttrs{{Result::InsertFailed, {withId(2, unstorable(ruleFor(2)))}},
                                 {Result::RuleConflict, {ruleFor(1, {".1"})}}}));
  // Names the stored rule that stands in the way, not the refused one.
  EXPECT_THAT(out.conflictingIds, ElementsAre(1));
  EXPECT_THAT(out.done, ElementsAre(withId(3, ruleFor(3))));
  EXPECT_THAT(out.owners, ElementsAre("c"));
  EXPECT_THAT(stored().owners, ElementsAre("a", "c"));
  // Rule 2 is announced together with rule 3 although its insert fails, and is then withdrawn. The
  // conflicting rule is never announced.
  EXPECT_THAT(notices(), ElementsAre("20: 2 3", "22: 2"));
}

TEST_P(RedefineRules, ConflictWhenTheyCanApplyToTheSameObject) {
  given({ruleFor(1, {".1.2", ".5"})});
  // Against .1.2 and .5 these are the whole network, a shared object, an object above, an object
  // below and the marker of all NEs.
  for (const Rule& rule : {ruleFor(1), ruleFor(1, {".4", ".5"}), ruleFor(1, {".1"}),
                           ruleFor(1, {".1.2.3"}), ruleFor(1, {"."})}) {
    EXPECT_EQ(add({rule}).result, Result::RuleConflict) << testing::PrintToString(rule.m_NEs);
  }
  EXPECT_THAT(notices(), IsEmpty());

  // The same alarm id under another NE type is another kind, so even a whole-network rule does not
  // clash.
  Rule otherNEType = ruleFor(1);
  otherNEType.m_AlarmInfo.NEType = 8;
  // The first conflicts although it carries the stored rule's id, which does not count in an add.
  // ".1.23" only shares leading text with ".1.2" and is not below it. The fourth clashes with the
  // second, added moments before, and since it was refused its .9 is free for the fifth.
  const Outcome out = add({withId(1, ruleFor(1, {".5"})), ruleFor(1, {".1.23"}), otherNEType,
                           ruleFor(1, {".1.23", ".9"}), ruleFor(1, {".9"})});
  EXPECT_THAT(out.owners, ElementsAre("b", "c", "e"));
}

TEST_P(RedefineRules, ARequestOverTheLimitOrShortOfOwnersIsRefusedWhole) {
  changeSettings([](Settings& changed) { changed.maxRedefineRules = 2; });
  manager().init();
  given({ruleFor(1)});
  // One stored rule plus two makes three, over the limit of 2. Neither is added, though one of
  // them would have fit.
  Outcome out = add({ruleFor(2), ruleFor(3)});
  EXPECT_EQ(out.result, Result::TooManyRedefineRules);
  EXPECT_THAT(out.failedKinds, IsEmpty());
  EXPECT_THAT(out.failedRules, ElementsAre(Pair(Result::TooManyRedefineRules, SizeIs(2))));
  // One rule with an empty owner list is refused before anything is stored or announced.
  EXPECT_EQ(
      manager().addAlarmRedefineAttrs(kRoot, {ruleFor(2)}, {}, out.failedKinds, out.conflictingIds,
                                      out.done, out.owners, out.failedRules),
      Result::Fail);
  EXPECT_THAT(notices(), IsEmpty());
  // The refused requests used up no place, so the table can still be filled to exactly the limit.
  given({ruleFor(2)});
}

TEST_P(RedefineRules, NoIdIsGivenTwiceWhenInitCouldNotReadThemNorPastTheLast) {
  given({ruleFor(1)});
  // Dropping the manager makes the next instance() read the highest id from the table again.
  CAlarmRedefineMgr::destroy();
  std::optional<FailingStatement> read("max(RuleID)");
  EXPECT_OK(manager().init());
  // init() reports Ok even though the read failed, and the add tries it again. Arming a second
  // failure makes that retry fail too, so the add is refused instead of guessing an id.
  read.emplace("max(RuleID)");
  EXPECT_EQ(add({ruleFor(2)}).result, Result::SelectFailed);
  // The failure armed above is used up by now, so this read works and the id follows the stored 1.
  EXPECT_THAT(given({ruleFor(2)}), ElementsAre(withId(2, ruleFor(2))));

  // Leaves a single free id, 2147483647. Two rules do not fit and are refused together, one rule
  // takes it, and after that no add can succeed.
  sql("update tbl_alarm_redefine set RuleID = 2147483646 where RuleID = 2");
  CAlarmRedefineMgr::destroy();
  manager().init();
  const Outcome out = add({ruleFor(3), ruleFor(4)});
  EXPECT_EQ(out.result, Result::TooManyRedefineRules) << "the last id is 2147483647";
  EXPECT_THAT(out.failedRules, ElementsAre(Pair(Result::TooManyRedefineRules, SizeIs(2))));
  EXPECT_THAT(given({ruleFor(3)}), ElementsAre(withId(2147483647, ruleFor(3))));
  EXPECT_EQ(add({ruleFor(4)}).result, Result::TooManyRedefineRules);
}

TEST_P(RedefineRules, AModifyLeavesTheRulesThatFailAsTheyWere) {
  given({ruleFor(1, {".1"}), ruleFor(1, {".2"}), ruleFor(3), ruleFor(4, {".1"})});
  const Rule widened = withId(4, ruleFor(4, {".1", ".2"}));
  // Rule 1 would move onto the .2 of rule 2, rule 9 does not exist, and rule 3 fails in the
  // database. The last rule overlaps only its own stored form, which is no conflict.
  const Outcome out = modify({withId(1, ruleFor(1, {".2"})), withId(9, ruleFor(9)),
                              withId(3, unstorable(ruleFor(3, {".3"}))), widened});
  EXPECT_EQ(out.result, Result::Partial);
  EXPECT_EQ(out.failedKinds, (FailedKinds{{Result::UpdateFailed, {kind(3)}},
                                          {Result::NothingToUpdate, {kind(9)}},
                                          {Result::RuleConflict, {kind(1)}}}));
  EXPECT_EQ(
      out.failedRules,
      (FailedRedefineAttrs{{Result::UpdateFailed, {withId(3, unstorable(ruleFor(3, {".3"})))}},
                           {Result::NothingToDelete, {withId(9, ruleFor(9))}},
                           {Result::RuleConflict, {withId(1, ruleFor(1, {".2"}))}}}));
  EXPECT_THAT(out.conflictingIds, ElementsAre(2));
  EXPECT_THAT(out.done, ElementsAre(widened));
  // The old forms of 3 and 4 are withdrawn and the new ones announced. When the update of 3 fails,
  // its new form is withdrawn and the old one announced again.
  EXPECT_THAT(notices(), ElementsAre("22: 3 4", "20: 3 4", "22: 3", "20: 3"));
  EXPECT_THAT(stored().done,
              ElementsAre(withId(1, ruleFor(1, {".1"})), withId(2, ruleFor(1, {".2"})),
                          withId(3, ruleFor(3)), widened));
  EXPECT_THAT(stored().owners, ElementsAre("a", "b", "c", "d"));
}

TEST_P(RedefineRules, AModifyThatNamesOneRuleTwiceChangesNothing) {
  const RedefineAttrList rules = given({ruleFor(1, {".1"}), ruleFor(2)});
  // Rule 1 is named twice with different content, so neither version can be preferred. The valid
  // change of rule 2 is refused along with them.
  const RedefineAttrList request{withId(1, ruleFor(3, {}, "A")), withId(2, ruleFor(2, {".5"})),
                                 withId(1, ruleFor(4, {}, "B"))};
  const Outcome out = modify(request, rules);
  EXPECT_EQ(out.result, Result::RuleConflict);
  // These are the requested kinds in request order, not the stored kinds 1 and 2.
  EXPECT_EQ(out.failedKinds, (FailedKinds{{Result::RuleConflict, {kind(3), kind(2), kind(4)}}}));
  EXPECT_EQ(out.failedRules, (FailedRedefineAttrs{{Result::RuleConflict, request}}));
  EXPECT_THAT(out.done, IsEmpty());
  EXPECT_EQ(stored().done, rules);
  EXPECT_THAT(notices(), IsEmpty());
  EXPECT_THAT(host.events.alarmNames.take(), IsEmpty());
}

TEST_P(RedefineRules, ADeleteAnnouncesOnlyWhatWentAsItWasStored) {
  const Rule other = given({ruleFor(2)}).front();
  // Only the id matches what is stored; the kind and the NE are different on purpose.
  EXPECT_OK(remove({withId(other.m_RuleID, ruleFor(3, {".3"}))}).result);
  const std::vector<NameValueEvent> withdrawn = host.events.nameValues.take();
  ASSERT_THAT(withdrawn, SizeIs(1));
  // Shows kind 2 and the whole-network flag from the table, not kind 3 and .3 from the request. A
  // notice built from the request would withdraw something that was never in force.
  EXPECT_EQ(withdrawn.front().Values, (NameValueList{{"1;1;7;2;1;0;0;0;1; ; ; ;"}}));

  const Rule rule = given({ruleFor(1, {".1"})}).front();
  // This rule has id 2, as the notice below shows: the id of the deleted rule 1 is not given out
  // again.
  const Outcome out = remove({withId(9, ruleFor(9)), rule}, kRoot);
  EXPECT_EQ(out.result, Result::Partial);
  EXPECT_EQ(out.failedKinds, (FailedKinds{{Result::NothingToDelete, {kind(9)}}}));
  EXPECT_EQ(remove({rule}).result, Result::NothingToDelete);
  EXPECT_THAT(notices(), ElementsAre("22: 2"));
  // The NE and relation rows must go with their rule, or they would be left behind under an id
  // that no longer exists.
  EXPECT_THAT(sql("select RuleID from tbl_alarm_redefine_ne union all "
                  "select RuleID from tbl_func_rule_relation"),
              IsEmpty());
}

TEST_P(RedefineRules, ADeleteThatNamesARuleTwiceAnnouncesItOnce) {
  const Rule rule = given({ruleFor(1, {".1"})}).front();
  // The first mention deletes the rule and the second finds nothing, hence Partial and a single
  // withdrawal.
  const Outcome out = remove({rule, rule});
  EXPECT_EQ(out.result, Result::Partial);
  EXPECT_EQ(out.failedKinds, (FailedKinds{{Result::NothingToDelete, {kind(1)}}}));
  EXPECT_THAT(notices(), ElementsAre("22: 1"));
  EXPECT_THAT(host.events.alarmNames.take(), IsEmpty());
}

// Each field of the text form ends with ";", so such a value would read as other fields.
TEST_P(RedefineRules, WithASeparatorInAValueAreRefusedAndNeverStoredOrAnnounced) {
  const Rule kept = given({ruleFor(1, {".1"})}).front();
  Rule firstTime = ruleFor(3);
  firstTime.m_TimeCondFirst = "x ;y";
  Rule secondTime = ruleFor(4, {".4"});
  secondTime.m_TimeCondSecond = "2;";
  // One separator in an NE and one in each of the two time conditions.
  const RedefineAttrList refused{ruleFor(2, {".1;.2"}), firstTime, secondTime};
  RedefineAttrList request = refused;
  request.push_back(ruleFor(5));
  const Outcome out = add(request);
  EXPECT_EQ(out.result, Result::Partial);
  EXPECT_EQ(out.failedKinds, (FailedKinds{{Result::InsertFailed, {kind(2), kind(3), kind(4)}}}));
  EXPECT_EQ(out.failedRules, (FailedRedefineAttrs{{Result::InsertFailed, refused}}));
  // The valid rule gets id 2, so the three refused ones took no ids. They are also missing from
  // the notices, unlike a rule that the database rejects.
  EXPECT_THAT(out.done, ElementsAre(withId(2, ruleFor(5))));
  EXPECT_THAT(notices(), ElementsAre("20: 2"));

  const Rule split = withId(1, ruleFor(1, {".1", ".5;.6"}));
  const Outcome modified = modify({split, withId(2, ruleFor(5, {".5"}))});
  EXPECT_EQ(modified.result, Result::Partial);
  EXPECT_EQ(modified.failedRules, (FailedRedefineAttrs{{Result::UpdateFailed, {split}}}));
  EXPECT_THAT(notices(), ElementsAre("22: 2", "20: 2"));
  // Reading through a restarted manager shows that the refused text did not reach the table.
  restart();
  manager().init();
  EXPECT_THAT(stored().done, ElementsAre(kept, withId(2, ruleFor(5, {".5"}))));
  NameValueList table;
  ASSERT_OK(manager().getAlarmRedefineTable(table));
  EXPECT_EQ(table,
            (NameValueList{{"1;1;7;1;1;0;0;0;0; ; ; ;.1;"}, {"2;1;7;5;1;0;0;0;0; ; ; ;.5;"}}));
}

TEST_P(RedefineRules, OnlyASuperUserTouchesAWholeNetworkRule) {
  const RedefineAttrList rules = given({ruleFor(1, {".1"}), ruleFor(2), ruleFor(3, {".1"})});
  const Outcome out = remove(rules, kAlice);
  EXPECT_EQ(out.result, Result::Fail);
  // The refusal lists the kinds from the whole-network rule to the end of this request, so kind 3
  // is in it although its rule covers only .1. Nothing is deleted, not even the first rule.
  EXPECT_EQ(out.failedKinds, (FailedKinds{{Result::NoWholeNetworkRight, {kind(2), kind(3)}}}));

  // Claims to cover only .1 while rule 2 is stored as whole-network. The right is judged by the
  // stored rule, or a client could get round it by misstating the scope.
  const Rule disguised = withId(2, ruleFor(2, {".1"}));
  EXPECT_EQ(remove({disguised}, kAlice).result, Result::Fail);
  EXPECT_EQ(modify({disguised}, {}, kAlice).result, Result::Fail);
  // The reverse case: a rule stored for .1 may not be widened to the whole network either.
  EXPECT_EQ(modify({withId(1, ruleFor(1))}, {}, kAlice).result, Result::Fail);
  EXPECT_EQ(stored().done, rules);
  EXPECT_THAT(notices(), IsEmpty());

  EXPECT_OK(modify({rules.front()}, {}, kAlice).result);
  EXPECT_OK(remove({rules.back()}, kAlice).result);
}

TEST_P(RedefineRules, LoseADeletedObjectAllOrNothing) {
  const RedefineAttrList rules =
      given({ruleFor(1, {".1", ".1.2"}), ruleFor(2, {".1.3", ".12"}), ruleFor(3)});
  // Lets the first statement of delMO() fail, then the second, and so on, until a run has fewer
  // than nth statements and succeeds. After each failure all rules must be as before, which a
  // change made in part would break.
  for (int nth = 1;; ++nth) {
    const FailingStatement failing(nth);
    const int32_t result = manager().delMO(".1");
    if (result == Result::Ok) break;
    EXPECT_EQ(result, Result::Fail);
    ASSERT_EQ(stored().done, rules) << "statement " << nth;
  }
  EXPECT_OK(manager().delMO(".")) << "the marker of all NEs";
  // Removing .1 takes .1.2 and .1.3 with it, but not .12, which merely starts with the same text.
  // Rule 1 has no object left and is deleted, while the whole-network rule stays.
  EXPECT_THAT(stored().done, ElementsAre(withId(2, ruleFor(2, {".12"})), rules.back()));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation"), UnorderedElementsAre("2", "3"));
  EXPECT_OK(manager().delMO(".7"));
  // The failed attempts and the "." sent nothing. The unknown .7 is announced although no rule
  // names it.
  EXPECT_THAT(notices(), ElementsAre("23: .1", "23: .7"));
}

TEST_P(RedefineRules, LeaveAnObjectByTheInventorysNameWhenItIsNotUtf8) {
  // The escape takes exactly four digits, so this is U+FFFF followed by the letters "E9", which
  // stands for the raw byte 0xe9. delMO() gets the raw byte and must find this form, and must
  // leave the object with E8 alone.
  given({ruleFor(1, {".Caf\uFFFFE9", ".Caf\uFFFFE8"})});
  EXPECT_OK(manager().delMO(".Caf\xe9"));
  EXPECT_THAT(stored().done, ElementsAre(withId(1, ruleFor(1, {".Caf\uFFFFE8"}))));
  EXPECT_THAT(notices(), ElementsAre("23: .Caf\uFFFFE9"));
}

// "." stands for all NEs, and a text that ends with a dot would stand for all below it.
TEST_P(RedefineRules, StayWhenWhatIsRemovedIsNoObject) {
  const RedefineAttrList rules = given({ruleFor(1, {".1", ".1.2"}), ruleFor(2, {".1.3"})});
  // Each call returns Ok but changes and announces nothing.
  for (const char* marker : {".", "..", ".1.", ""}) EXPECT_OK(manager().delMO(marker)) << marker;
  EXPECT_THAT(notices(), IsEmpty());
  EXPECT_THAT(host.events.alarmNames.take(), IsEmpty());
  restart();
  manager().init();
  EXPECT_EQ(stored().done, rules);
}

TEST_P(RedefineRules, ResultsAndNoticesMatchTheTableWhicheverStatementFails) {
  // Uses add() and not given(), because expectPreprocessorInStep() still has to replay the notice
  // of this first rule.
  const Rule rule = add({ruleFor(1, {".1"})}).done.front();
  const Rule moved = withId(1, ruleFor(1, {".2"}));
  const auto sweep = [&](const std::function<Outcome()>& change) {
    const RedefineAttrList before = stored().done;
    // Goes on until a run has no nth statement to fail. HasFailure() ends the loop after a failed
    // check, which could otherwise repeat without end.
    for (int nth = 1; !HasFailure(); ++nth) {
      std::optional<FailingStatement> failing(nth);
      const Outcome out = change();
      // The failure is lifted before the checks, since their own statements must not be hit by it.
      failing.reset();
      expectPreprocessorInStep();
      // Each change names one rule, so there is no Partial: the table differs exactly when the
      // result is Ok.
      EXPECT_EQ(stored().done != before, out.result == Result::Ok) << "statement " << nth;
      if (out.result == Result::Ok) return;
      EXPECT_THAT(out.failedRules, SizeIs(1));
    }
  };
  sweep([&] { return add({ruleFor(2, {".1"})}); });
  sweep([&] { return modify({moved}, {rule}); });
  sweep([&] { return remove({moved}); });
}

TEST_P(RedefineRules, AFailedReadIsNoEmptyTable) {
  RedefineAttrList rules = given({ruleFor(1), ruleFor(2), ruleFor(3)});
  // Rule 2 loses its owner row. The read stops there with rule 2 already in the list but no owner
  // for it, so after Fail the two lists can differ in length.
  sql("delete from tbl_func_rule_relation where RuleID = 2");
  Outcome out;
  EXPECT_EQ(manager().getAlarmRedefineAttrs(kBob, out.done, out.owners), Result::Fail);
  EXPECT_THAT(out.done, SizeIs(2));
  EXPECT_THAT(out.owners, ElementsAre("a"));

  const DatabaseOutage outage;
  NameValueList table;
  EXPECT_EQ(manager().getAlarmRedefineTable(table), Result::Fail);
  EXPECT_EQ(manager().getAlarmRedefineAttrs(kBob, out.done, out.owners), Result::Fail);
  EXPECT_EQ(manager().getAlarmRedefineAttrs(kBob, kind(1), out.done, out.owners), Result::Fail);
  EXPECT_EQ(manager().getNEListFromMem(1, kind(1), out.owners), Result::Fail);
  // Has no result of its own, so the outage shows in the failed kinds. NoConnection keeps rules
  // that could not be looked up apart from rules that are gone.
  manager().checkIsExist(CAlarmRedefineMgr::kDelete, rules, out.failedKinds, out.failedRules);
  EXPECT_THAT(out.failedKinds, ElementsAre(Pair(Result::NoConnection, SizeIs(3))));
}

TEST_P(RedefineRules, ThatAreMissingOrNotViableAreSortedOutForTheHost) {
  const Rule present = given({ruleFor(1)}).front();
  Outcome out;
  // The operation number doubles as the alarm id of the missing rule, so the kinds below show
  // which operation gave which result.
  for (const int32_t operation : {100, 101, 102}) {
    RedefineAttrList rules{withId(9, ruleFor(operation)), present};
    manager().checkIsExist(operation, rules, out.failedKinds, out.failedRules);
    EXPECT_THAT(rules, ElementsAre(present));
  }
  EXPECT_EQ(out.failedKinds, (FailedKinds{{Result::Fail, {kind(100)}},
                                          {Result::NothingToDelete, {kind(101)}},
                                          {Result::NothingToUpdate, {kind(102)}}}));

  std::vector<Rule> cases{ruleFor(1), ruleFor(-2), ruleFor(3), ruleFor(4), ruleFor(5, {".1;.2"})};
  cases[0].m_NewLevel = 0;
  // 300 letters of two bytes each pass and 301 of one byte do not: the limit counts characters,
  // not bytes.
  cases[2].m_Remarks = WstringToString(std::wstring(300, L'é'));
  cases[3].m_Remarks = std::string(301, 'x');
  RedefineAttrList rules(cases.begin(), cases.end());
  StringList strings = ownersOf(rules);
  // Starts with an entry to show that refused rules are appended. The owner list shrinks in step
  // with the rules, leaving "c" for the third.
  RedefineAttrList refused{present};
  CAlarmRedefineMgr::checkRuleViable(rules, strings, {{".1"}}, refused);
  EXPECT_THAT(rules, ElementsAre(cases[2]));
  EXPECT_THAT(strings, ElementsAre("c"));
  EXPECT_THAT(refused, ElementsAre(cases[0], cases[1], cases[3], cases[4]));
}

TEST_P(RedefineRules, OfRacingClientsNeverConflict) {
  constexpr int32_t kKinds = 5;
  std::vector<std::jthread> clients(8);
  for (std::jthread& client : clients) {
    // All eight clients add the same whole-network rules, 40 adds in total, so just one add per
    // kind can win.
    client = std::jthread([] {
      for (int32_t alarmId = 1; alarmId <= kKinds; ++alarmId) {
        add({ruleFor(alarmId)});
        stored();
      }
    });
  }
  // Destroying a jthread joins it, so the checks below run after the last client is done.
  clients.clear();
  EXPECT_THAT(stored().done, SizeIs(kKinds));
  expectPreprocessorInStep();
}

}  // namespace
}  // namespace Zovoru::test
