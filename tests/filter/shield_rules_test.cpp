/*
 * Drives the shield rule manager, and in places the northbound one, through adds, updates, deletes
 * and object removals, and compares the outcome from several sides. A typical test adds rules from
 * their text, calls notices() to throw away the announcements of that set-up, makes one change,
 * and then checks the result code, the notices, what the manager holds and the rows in the tables.
 * A restart() makes the manager read its rules from the tables again, which shows whether memory
 * and storage agree. Ids count up from 1 in the order of adding, over both kinds of rule, so a
 * literal id in a test stands for a position in its adds.
 */
#include <future>
#include <latch>

#include "platform/store/current_alarms.h"
#include "tests/filter/rules.h"
#include "tests/support/records.h"
#include "tests/support/trace_seam.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;

class ShieldRules : public FilterRuleTest {};
ON_BOTH_DATABASES(ShieldRules);

TEST_P(ShieldRules, AddGivesIdsAndAnnouncesTheRulesWithoutTheirMemos) {
  // The id 77 is replaced by 1, and the second 1 in LEVEL=1,2,1 is dropped. The second rule names
  // no NE, FDN or NETYPE, so it gains NETYPE=-1, the form that stands for all NEs.
  Rules rules{rule("LEVEL=1,2,1|MEMO=text|FDN=.1", 77), rule("EXTENDINFO=LIKE,a&cma-b")};
  // More owners than rules are accepted; the spare one is ignored and does not show up in the
  // query below.
  ASSERT_OK(shield().addAlarmShieldAttr(rules, {"first", "second", "spare"}, failed));
  EXPECT_EQ(failed, 0U);
  EXPECT_THAT(notices(), ElementsAre("25 [1 ACTIVE=0|LEVEL=1,2|FDN=.1|] "
                                     "[2 ACTIVE=0|EXTENDINFO=LIKE,a&cma-b|NETYPE=-1|]"));
  // The add rewrites the caller's list to what is held, with the id, the filled-in ACTIVE=0 and
  // the memo, which the notice above leaves out.
  EXPECT_EQ(rules.front(), rule("ACTIVE=0|MEMO=text|LEVEL=1,2|FDN=.1", 1));

  Rules held;
  StringList owners;
  EXPECT_OK(shield().queryAlarmShieldAttr(held, owners));
  EXPECT_EQ(held, rules);
  EXPECT_THAT(owners, ElementsAre("first", "second"));
}

// An add that is slow to commit, with the id of an NE that nobody knew before, leaves a raise for
// that NE waiting for its turn, past poolTimeOut, where it meets no lock of the add's.
TEST_P(ShieldRules, ASlowAddLeavesARaiseForItsNewNEWaitingAndNotFailing) {
  changeSettings([](Settings& chosen) { chosen.poolTimeOut = 100ms; });
  ASSERT_NO_FATAL_FAILURE(restart());
  // The latch tells this thread that the add has reached its commit, and the promise keeps the add
  // there until the raise is known to be waiting.
  std::latch paused(1);
  std::promise<void> resume;
  const BeforeStatement pause("commit", 1, [&] {
    paused.count_down();
    resume.get_future().wait();
  });
  // Destroying a future from std::async waits for its task, so `adding` is declared after the
  // latch, the promise and the pause that the task uses.
  auto adding = std::async(std::launch::async, [&] { return add({rule("FDN=.77")}); });
  paused.wait();
  // Lets the add commit at the moment the raise reports that it has waited longer than
  // poolTimeOut. The raise thus outlasts the timeout for certain, without a sleep that would have
  // to guess how long that takes.
  const auto seam = std::make_shared<TraceSeam>(
      "a write of this service has held the turn to write longer than poolTimeOut; waiting until "
      "it ends",
      [&] { resume.set_value(); });
  const auto logger = std::make_shared<spdlog::logger>("seam", seam);
  logger->set_level(spdlog::level::debug);
  setTraceLevel(TraceLevel::Debug);
  setTraceLogger(logger);

  std::vector<AlmRecord_t> alarms{alarmOn(".77")};
  const int32_t raised = CurAlmMgr::instance()->raiseAlarms(alarms);
  // Without this the add would stay in its commit and adding.get() would hang if the message did
  // not come. It depends on the seam because setting a promise twice throws std::future_error.
  if (!seam->happened()) resume.set_value();
  EXPECT_OK(adding.get());
  // The seam's action refers to `resume`, a local of this test, so the fixture's own services are
  // installed again before the test ends.
  installHostServices(host.services());
  EXPECT_OK(raised);
  EXPECT_TRUE(seam->happened());
  EXPECT_THAT(sql("select count(*) from tbl_cur_alm"), ElementsAre("1"));
}

// An add with fewer owners than rules succeeds, and the mismatch surfaces in the query. The query
// then returns Fail but still fills both lists with what there is, so their positions may be
// paired only after Ok.
TEST_P(ShieldRules, ARuleWithoutAnOwnerFailsTheQuery) {
  Rules rules{rule("LEVEL=1"), rule("LEVEL=2")};
  ASSERT_OK(shield().addAlarmShieldAttr(rules, {"first"}, failed));
  Rules held;
  StringList owners;
  EXPECT_EQ(shield().queryAlarmShieldAttr(held, owners), Result::Fail);
  EXPECT_EQ(held, rules);
  EXPECT_THAT(owners, ElementsAre("first"));
}

// The 199 rules take ids 1 to 199. The three refused adds use up 200, 201 and 202 between them, so
// the add that succeeds gets 203: an id taken for a refused rule is not handed out again.
TEST_P(ShieldRules, RefusedAddsStoreAndSendNothingButUseUpIds) {
  Rules many;
  for (int i = 1; i <= 199; ++i) many.push_back(rule("NETYPE=" + std::to_string(i)));
  ASSERT_OK(add(many));
  notices();
  EXPECT_EQ(add({rule("LEVEL=1"), rule("LEVEL=9")}), Result::Fail);
  // The 199 held rules and these two would make 201, which is too many, while the single rule
  // added below makes exactly 200 and passes.
  EXPECT_EQ(add({rule("LEVEL=1"), rule("LEVEL=2")}), Result::TooManyShieldRules);
  // Equality of rules leaves out ACTIVE and MEMO, so this one is the same as the held NETYPE=5
  // although both of those differ.
  EXPECT_EQ(add({rule("NETYPE=5|ACTIVE=1|MEMO=other")}), Result::DuplicateRule);
  EXPECT_OK(add({rule("LEVEL=1")}));
  EXPECT_THAT(notices(), ElementsAre("25 [203 ACTIVE=0|LEVEL=1|NETYPE=-1|]"));
  EXPECT_THAT(sql("select count(*) from tbl_alarm_shield_rule"), ElementsAre("200"));
}

TEST_P(ShieldRules, UpdateMovesTheRuleLastAndReleasesWhatItHidBefore) {
  ASSERT_OK(add({rule("ACTIVE=1|FDN=.|INFO=100000,5"), rule("ACTIVE=1|LEVEL=2")}));
  notices();
  // An entry is put in beforehand to show that an update appends to the caller's list and does not
  // clear it.
  changed = {rule("LEVEL=5", 9)};
  ASSERT_OK(update({rule("ACTIVE=1|FDN=.|INFO=100000,6", 1)}, {"heir"}));
  // The release notice follows the update notice and names what the old form hid: the pair
  // 100000,5, although the rule now names 100000,6.
  EXPECT_THAT(notices(), ElementsAre("26 [1 ACTIVE=1|INFO=100000,6|FDN=.|]",
                                     "OMC_SHIELD_RULE_DEL 1 [100000 5]"));
  EXPECT_THAT(changed,
              ElementsAre(rule("LEVEL=5", 9), rule("ACTIVE=1|MEMO=|INFO=100000,6|FDN=.", 1)));
  // The updated rule goes behind rule 2 in the held order, while it keeps its id.
  EXPECT_THAT(heldBy(shield()),
              ElementsAre("2 ACTIVE=1|LEVEL=2|NETYPE=-1|", "1 ACTIVE=1|INFO=100000,6|FDN=.|"));

  // Rule 2 keeps its condition LEVEL=2 here, so a rule must not count as a duplicate of itself.
  // The update passes no owners, which leaves the stored "owner" in place, whereas "heir" replaced
  // it for rule 1.
  ASSERT_OK(update({rule("LEVEL=2|MEMO=same conditions", 2)}));
  EXPECT_THAT(sql("select RuleID, FuncID from tbl_func_rule_relation order by 1"),
              ElementsAre("1|heir", "2|owner"));
}

// Both forms are applied in the order given, and the later one wins. The restart shows that the
// tables end with the same form as the manager.
TEST_P(ShieldRules, AnIdGivenTwiceInAnUpdateIsHeldInItsLastForm) {
  ASSERT_OK(add({rule("NE=.1")}));
  ASSERT_OK(update({rule("ACTIVE=1|NE=.2", 1), rule("ACTIVE=1|NE=.3", 1)}));
  EXPECT_THAT(heldBy(shield()), ElementsAre("1 ACTIVE=1|NE=.3|"));
  restart();
  EXPECT_THAT(heldBy(shield()), ElementsAre("1 ACTIVE=1|NE=.3|"));
}

TEST_P(ShieldRules, RefusedUpdatesChangeAndSendNothing) {
  ASSERT_OK(add({rule("LEVEL=1"), rule("LEVEL=2")}));
  notices();
  // An invalid value (LEVEL=9) leaves the failure count as it was. An unknown id (3) and a
  // duplicate, whether within the batch or with a held rule, set the count to the size of the
  // whole batch. The good first rule of the earlier cases must not be applied, since a refusal
  // covers the batch.
  const std::vector<std::tuple<Rules, int32_t, uint32_t>> cases{
      {{rule("LEVEL=3", 1), rule("LEVEL=9", 2)}, Result::Fail, kUntouched},
      {{rule("LEVEL=3", 1), rule("LEVEL=4", 3)}, Result::Fail, 2},
      {{rule("LEVEL=3", 1), rule("LEVEL=3", 2)}, Result::DuplicateRule, 2},
      {{rule("LEVEL=2", 1)}, Result::DuplicateRule, 1},
  };
  for (const auto& [rules, result, count] : cases) {
    // Reset for each case, because the first one is expected to leave the count alone, and an old
    // value would hide that.
    failed = kUntouched;
    EXPECT_EQ(update(rules), result);
    EXPECT_EQ(failed, count);
  }
  EXPECT_THAT(notices(), IsEmpty());
  EXPECT_THAT(heldBy(shield()),
              ElementsAre("1 ACTIVE=0|LEVEL=1|NETYPE=-1|", "2 ACTIVE=0|LEVEL=2|NETYPE=-1|"));
}

TEST_P(ShieldRules, DeleteGoesOnPastAFailureAndAnnouncesWhatWent) {
  ASSERT_OK(add({rule("ACTIVE=1|NE=.0|INFO=100000,10"),
                 rule("ACTIVE=1|NE=.|INFO=100000,9,100000,10"), rule("ACTIVE=1|NE=.3")}));
  notices();
  // Id 0 gives Fail, unlike an id such as 8 that is merely unknown, which gives NothingToDelete.
  // With two of three ids found, the result is Partial and the count is 1.
  EXPECT_EQ(remove({{0}}), Result::Fail);
  EXPECT_EQ(remove({{8}}), Result::NothingToDelete);
  EXPECT_EQ(remove({{1}, {8}, rule("LEVEL=4", 2)}), Result::Partial);
  EXPECT_EQ(failed, 1U);
  // As they were held, whatever the caller gave besides their ids.
  EXPECT_THAT(notices(), ElementsAre("27 [1 ACTIVE=1|INFO=100000,10|NE=.0|] "
                                     "[2 ACTIVE=1|INFO=100000,9,100000,10|NE=.|]",
                                     "OMC_SHIELD_RULE_DEL 1 [100000 9] [100000 10]"));
  // Rule 3 was not named and stays, together with its owner row; the owner rows of the deleted
  // rules go with them.
  EXPECT_THAT(heldBy(shield()), ElementsAre("3 ACTIVE=1|NE=.3|"));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation"), ElementsAre("3"));
}

// A failure inside one rule's transaction is counted and does not end the call, so rule 2 still
// goes and is announced. Rule 1 must stay whole, in the manager as well as in the table of owners.
TEST_P(ShieldRules, DeleteThatThrowsPartWaySaysThatOnlyPartTookEffect) {
  ASSERT_OK(add({rule("ACTIVE=1|NE=.1"), rule("ACTIVE=1|NE=.2")}));
  notices();
  {
    // The first rule's transaction cannot begin; the second rule is deleted after it.
    const FailingStatement firstCommit("begin");
    EXPECT_EQ(remove({{1}, {2}}), Result::Partial);
    EXPECT_TRUE(firstCommit.happened());
  }
  EXPECT_EQ(failed, 1U);
  EXPECT_THAT(notices(), ElementsAre("27 [2 ACTIVE=1|NE=.2|]", "OMC_SHIELD_RULE_DEL 1"));
  EXPECT_THAT(heldBy(shield()), ElementsAre("1 ACTIVE=1|NE=.1|"));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation"), ElementsAre("1"));
}

TEST_P(ShieldRules, UpdateThatFailsPartWaySaysThatOnlyPartTookEffect) {
  // The second rule's transaction cannot begin, or its NEs cannot be written; the first one is
  // rewritten before it. Each rule's transaction begins once, and once more around its NEs.
  for (const auto& [statement, nth] :
       std::vector<std::pair<std::string, int>>{{"begin", 3}, {"insert into t_shield_id_tmp", 2}}) {
    SCOPED_TRACE(statement);
    // Emptying the tables and restarting lets ids begin at 1 again, so ids 1 and 2 are right in
    // the second round too.
    startEmpty();
    ASSERT_OK(add({rule("ACTIVE=1|NE=.1"), rule("ACTIVE=1|NE=.2")}));
    notices();
    // Updates append to this list, so the entry from the previous round would otherwise still be
    // there.
    changed.clear();
    {
      // With two begins for each rule, the third is the first one of rule 2, so rule 1 is complete
      // by then. The temporary table gets one insert per rule here, hence the second.
      const FailingStatement second(statement, nth);
      EXPECT_EQ(update({rule("ACTIVE=1|NE=.3", 1), rule("ACTIVE=1|NE=.4", 2)}), Result::Partial);
      EXPECT_TRUE(second.happened());
    }
    EXPECT_EQ(failed, 1U);
    EXPECT_THAT(changed, ElementsAre(rule("ACTIVE=1|MEMO=|NE=.3", 1)));
    EXPECT_THAT(notices(), ElementsAre("26 [1 ACTIVE=1|NE=.3|]", "OMC_SHIELD_RULE_DEL 1"));
    const Texts held{"2 ACTIVE=1|NE=.2|", "1 ACTIVE=1|NE=.3|"};
    EXPECT_THAT(heldBy(shield()), ElementsAreArray(held));
    restart();
    // Memory puts the rewritten rule last, but a load may bring the rules back in another order,
    // so the comparison after the restart ignores order.
    EXPECT_THAT(heldBy(shield()), testing::UnorderedElementsAreArray(held));
  }
}

TEST_P(ShieldRules, ARuleNamedTwiceIsAnnouncedOnce) {
  ASSERT_OK(add({rule("ACTIVE=1|NE=.1"), rule("ACTIVE=1|NE=.2"), rule("ACTIVE=1|NE=.3")}));
  notices();
  // Both forms are written in turn, yet the notice and `changed` carry one entry for the id, in
  // its last form.
  EXPECT_OK(update({rule("ACTIVE=1|NE=.4", 1), rule("ACTIVE=1|NE=.5", 1)}));
  EXPECT_THAT(notices(), ElementsAre("26 [1 ACTIVE=1|NE=.5|]", "OMC_SHIELD_RULE_DEL 1"));
  EXPECT_THAT(changed, ElementsAre(rule("ACTIVE=1|MEMO=|NE=.5", 1)));

  // The second naming finds the rule gone.
  EXPECT_EQ(remove({{1}, {1}}), Result::Partial);
  EXPECT_EQ(failed, 1U);
  EXPECT_THAT(notices(), ElementsAre("27 [1 ACTIVE=1|NE=.5|]", "OMC_SHIELD_RULE_DEL 1"));

  // Takes the rows away beneath the manager. Both namings of rule 2 then fail, which gives a count
  // of 2, but the manager drops the rule and announces its deletion once, in the form it held.
  sql("delete from tbl_alarm_shield_rule where ID = 2");
  sql("delete from tbl_alarm_shield_id where ID = 2");
  EXPECT_EQ(update({rule("ACTIVE=1|NE=.6", 2), rule("ACTIVE=1|NE=.7", 2)}),
            Result::NothingToDelete);
  EXPECT_EQ(failed, 2U);
  EXPECT_THAT(notices(), ElementsAre("27 [2 ACTIVE=1|NE=.2|]", "OMC_SHIELD_RULE_DEL 1"));
  EXPECT_THAT(heldBy(shield()), ElementsAre("3 ACTIVE=1|NE=.3|"));
  restart();
  EXPECT_THAT(heldBy(shield()), ElementsAre("3 ACTIVE=1|NE=.3|"));
}

TEST_P(ShieldRules, DeleteReleasesTheManagementSystemsOwnAlarms) {
  // Each rule is paired with the entries that its deletion releases. INFO is read in pairs, so
  // 100000,5,7,9 holds (100000,5) and (7,9), and the first alone is released; without INFO the
  // entry is "100000 *". A marker for all NEs counts only as a first value: NETYPE=-1,7 releases,
  // NETYPE=7,-1 does not. FDN=.0.4 counts but FDN=.01 does not, so names are compared by their
  // parts between dots. A rule that is not active releases nothing.
  const std::vector<std::pair<const char*, std::string>> cases{
      {"ACTIVE=1|NETYPE=7,100000", " [100000 *]"},
      {"NETYPE=-1,7|ACTIVE=1", " [100000 *]"},
      {"NETYPE=7,-1|ACTIVE=1", ""},
      {"ACTIVE=1|FDN=.1,.", ""},
      {"ACTIVE=1|FDN=.1,.0.4", " [100000 *]"},
      {"ACTIVE=1|LEVEL=1", " [100000 *]"},
      {"ACTIVE=1|FDN=.|INFO=100000,5,7,9", " [100000 5]"},
      {"ACTIVE=1|FDN=.|INFO=7,9", ""},
      {"ACTIVE=1|FDN=.01|INFO=100000,5", ""},
      {"FDN=.|ACTIVE=0", ""},
      {"NETYPE=100000", ""},
  };
  // Each round adds one rule and deletes it, and ids are not reused, so counting along gives the
  // id of the rule just added.
  int32_t id = 0;
  for (const auto& [text, released] : cases) {
    ASSERT_OK(add({rule(text)}));
    ASSERT_OK(remove({{++id}}));
    // The release notice comes last, after the deletion itself, and is sent even when it has no
    // entries.
    EXPECT_EQ(notices().back(), "OMC_SHIELD_RULE_DEL 1" + released) << text;
  }
}

TEST_P(ShieldRules, ARuleWhoseRowsAreGoneLeavesWhenItIsDeleted) {
  ASSERT_OK(add({rule("ACTIVE=1|NETYPE=100000"), rule("ACTIVE=1|NE=.2")}));
  notices();
  sql("delete from tbl_alarm_shield_rule where ID = 1");
  sql("delete from tbl_alarm_shield_id where ID = 1");
  // The result speaks of the tables, where nothing was left to delete. The manager still gives up
  // the rule, announces it, releases what it hid and removes its owner row, so that it does not go
  // on hiding alarms.
  EXPECT_EQ(remove({{1}}), Result::NothingToDelete);
  EXPECT_EQ(failed, 1U);
  EXPECT_THAT(notices(),
              ElementsAre("27 [1 ACTIVE=1|NETYPE=100000|]", "OMC_SHIELD_RULE_DEL 1 [100000 *]"));
  EXPECT_THAT(heldBy(shield()), ElementsAre("2 ACTIVE=1|NE=.2|"));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation"), ElementsAre("2"));
  // By now the manager does not hold the rule either, so the same call gives the same result but
  // sends nothing.
  EXPECT_EQ(remove({{1}}), Result::NothingToDelete);
  EXPECT_THAT(notices(), IsEmpty());
}

TEST_P(ShieldRules, ARuleWhoseRowsAreGoneLeavesWhenItIsUpdated) {
  ASSERT_OK(add({rule("ACTIVE=1|NETYPE=100000"), rule("ACTIVE=1|NE=.2")}));
  notices();
  sql("delete from tbl_alarm_shield_rule where ID = 1");
  sql("delete from tbl_alarm_shield_id where ID = 1");
  // Rule 1 cannot be rewritten without its rows, so it leaves as if deleted, with a notice of kind
  // 27 and no owner row for "x". Rule 2 is updated all the same. One release notice covers both
  // and stands last.
  EXPECT_EQ(update({rule("ACTIVE=1|NE=.3", 1), rule("ACTIVE=1|NE=.4", 2)}, {"x", "y"}),
            Result::Partial);
  EXPECT_EQ(failed, 1U);
  EXPECT_THAT(changed, ElementsAre(rule("ACTIVE=1|MEMO=|NE=.4", 2)));
  EXPECT_THAT(notices(), ElementsAre("26 [2 ACTIVE=1|NE=.4|]", "27 [1 ACTIVE=1|NETYPE=100000|]",
                                     "OMC_SHIELD_RULE_DEL 1 [100000 *]"));
  EXPECT_THAT(heldBy(shield()), ElementsAre("2 ACTIVE=1|NE=.4|"));
  EXPECT_THAT(sql("select RuleID, FuncID from tbl_func_rule_relation"), ElementsAre("2|y"));
  restart();
  EXPECT_THAT(heldBy(shield()), ElementsAre("2 ACTIVE=1|NE=.4|"));
}

// A backup restored beneath the service brings back a rule that the manager no longer holds.
TEST_P(ShieldRules, NoRuleIsStoredBesideAnEqualOneThatOnlyTheTablesHold) {
  ASSERT_OK(add({rule("ACTIVE=1|NE=.1"), rule("ACTIVE=1|NE=.2")}));
  // Copies the rows of rule 1 aside and puts them back after its deletion, so that the tables hold
  // a rule that the manager has let go.
  sql("create table earlier_rule as select * from tbl_alarm_shield_rule where ID = 1");
  sql("create table earlier_source as select ID, NESource from tbl_alarm_shield_id where ID = 1");
  ASSERT_OK(remove({{1}}));
  sql("insert into tbl_alarm_shield_rule select * from earlier_rule");
  sql("insert into tbl_alarm_shield_id (ID, NESource) select * from earlier_source");
  notices();

  // The manager holds no equal rule at this point, so the refusal can come only from a comparison
  // with the tables. As with held rules, ACTIVE=0 against ACTIVE=1 makes no difference.
  EXPECT_EQ(add({rule("ACTIVE=0|NE=.1")}), Result::DuplicateRule);
  EXPECT_EQ(update({rule("ACTIVE=1|NE=.1", 2)}), Result::DuplicateRule);
  EXPECT_THAT(notices(), IsEmpty());
  EXPECT_THAT(heldBy(shield()), ElementsAre("2 ACTIVE=1|NE=.2|"));
  EXPECT_THAT(sql("select ID, NESource from tbl_alarm_shield_id order by ID"),
              ElementsAre("1|NE=.1", "2|NE=.2"));
}

TEST_P(ShieldRules, RemovingAnObjectShrinksOrDeletesTheRulesThatNameIt) {
  ASSERT_OK(add({rule("NE=.1,.12|FDN=.1.5"), rule("FDN=.1.7"), rule("FDN=.|NETYPE=1")}));
  notices();
  // The wildcards of SQL patterns and the quote are taken as plain characters of a name; read
  // otherwise, some of these would match the rules above.
  for (const char* unnamed : {"", ".2", ".%", "._", ".1' or '1'='1"}) {
    EXPECT_OK(shield().delMO(unnamed, found, processed));
    EXPECT_EQ(std::pair(found, processed), std::pair(0, 0)) << unnamed;
  }
  // Names .1 and what lies below it, but not .12, which merely begins with the same text. Rule 1
  // keeps NE=.12 and loses .1 and .1.5. Rule 2 has nothing left once .1.7 is gone, so it is
  // deleted. Rule 3 does not name the object.
  ASSERT_OK(shield().delMO(".1", found, processed));
  EXPECT_EQ(std::pair(found, processed), std::pair(2, 2));
  // Removing an object announces shrunk rules in their new form and deleted ones in their old
  // form, without the release notice that an update or a delete sends.
  EXPECT_THAT(notices(), ElementsAre("26 [1 ACTIVE=0|NE=.12|]", "27 [2 ACTIVE=0|FDN=.1.7|]"));
  EXPECT_THAT(heldBy(shield()), ElementsAre("3 ACTIVE=0|FDN=.|NETYPE=1|", "1 ACTIVE=0|NE=.12|"));

  ASSERT_OK(shield().delMO(".12", found, processed));
  EXPECT_THAT(notices(), ElementsAre("27 [1 ACTIVE=0|NE=.12|]"));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation"), ElementsAre("3"));
}

TEST_P(ShieldRules, AnObjectWhoseNameIsNotUtf8IsRemovedByTheInventorysNameForIt) {
  ASSERT_OK(add({rule("NE=.Caf\uFFFFE9,.Caf\uFFFFE8")}));
  ASSERT_OK(addNorthbound({rule("ACTIVE=1|FDN=.Caf\uFFFFE9.1,.Caf\uFFFFE8.1")}));
  notices();
  EXPECT_OK(shield().delMO(".Caf\xe9", found, processed));
  EXPECT_OK(northbound().delMO(".Caf\xe9", found, processed));
  // The northbound rule has id 2 because both managers draw from one sequence of ids, and its
  // change is announced as kind 47 where a shield rule has 26.
  EXPECT_THAT(notices(), ElementsAre("26 [1 ACTIVE=0|NE=.Caf\uFFFFE8|]",
                                     "47 [2 ACTIVE=1|FDN=.Caf\uFFFFE8.1|]"));
}

// "." stands for all NEs, and a text that ends with a dot would stand for all below it.
TEST_P(ShieldRules, RemovingWhatIsNoObjectChangesNoRuleOfEitherKind) {
  ASSERT_OK(add({rule("ACTIVE=1|FDN=.|NE=.1"), rule("ACTIVE=1|FDN=.1.5"), rule("NE=.2")}));
  ASSERT_OK(addNorthbound({rule("ACTIVE=1|NE=.1,."), rule("ACTIVE=1|CATEGORY=3|FDN=.,.3")}));
  notices();
  // Reads the rows themselves, so a rewrite that the managers and their notices do not show would
  // still be noticed.
  const auto stored = [] {
    std::vector<std::string> rows =
        sql("select ID, NESource from tbl_alarm_shield_id order by 1, 2");
    std::ranges::copy(sql("select * from tbl_alarm_shield_rule order by 1"),
                      std::back_inserter(rows));
    return rows;
  };
  const std::vector<std::string> before = stored();
  const Texts shieldRules = heldBy(shield());
  const Texts northboundRules = heldBy(northbound());
  for (const char* marker : {".", "..", ".1.", ".2."}) {
    // Set to -1 so that the zeros checked below must come from each call and not from the one
    // before.
    found = processed = -1;
    EXPECT_OK(shield().delMO(marker, found, processed));
    EXPECT_EQ(std::pair(found, processed), std::pair(0, 0)) << marker;
    EXPECT_OK(northbound().delMO(marker, found, processed));
    EXPECT_EQ(std::pair(found, processed), std::pair(0, 0)) << marker;
  }
  EXPECT_THAT(notices(), IsEmpty());
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(heldBy(shield()), shieldRules);
  EXPECT_EQ(heldBy(northbound()), northboundRules);
  restart();
  EXPECT_THAT(heldBy(shield()), testing::UnorderedElementsAreArray(shieldRules));
}

// Only a first value stands for all NEs, so the marker after an object names nothing.
TEST_P(ShieldRules, RemovingAnObjectWidensNoRuleToAllNEs) {
  ASSERT_OK(add({rule("ACTIVE=1|FDN=.1,.|LEVEL=1"), rule("ACTIVE=1|NE=.1|FDN=.|LEVEL=2"),
                 rule("ACTIVE=1|NE=.1,.2|NETYPE=-1")}));
  notices();
  // Without .1, the "." of rule 1 would move to the front and make it cover all NEs, so the rule
  // is deleted instead. Rule 2 already had "." as its first FDN and rule 3 already had NETYPE=-1,
  // so those two were as wide before and merely lose .1.
  ASSERT_OK(shield().delMO(".1", found, processed));
  EXPECT_EQ(std::pair(found, processed), std::pair(3, 3));
  EXPECT_THAT(notices(), ElementsAre("26 [2 ACTIVE=1|LEVEL=2|FDN=.|] [3 ACTIVE=1|NE=.2|NETYPE=-1|]",
                                     "27 [1 ACTIVE=1|LEVEL=1|FDN=.1,.|]"));
  const Texts held{"2 ACTIVE=1|LEVEL=2|FDN=.|", "3 ACTIVE=1|NE=.2|NETYPE=-1|"};
  EXPECT_THAT(heldBy(shield()), ElementsAreArray(held));
  restart();
  EXPECT_THAT(heldBy(shield()), ElementsAreArray(held));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation order by 1"), ElementsAre("2", "3"));
}

// What a rule names besides the object stays: only the marker after the object goes with it.
TEST_P(ShieldRules, RemovingAnObjectNarrowsARuleThatNamesMore) {
  ASSERT_OK(add({rule("ACTIVE=1|FDN=.1,.|NE=.5"), rule("ACTIVE=1|FDN=.1,.,.2|LEVEL=1"),
                 rule("ACTIVE=1|FDN=.1,.|NETYPE=7"), rule("ACTIVE=1|NE=.1,.|FDN=.1.2,.")}));
  notices();
  // Rule 1 loses its FDN list, marker included, and lives on by NE=.5. In rule 2 the marker
  // between .1 and .2 goes as well, which leaves FDN=.2. Rule 4 names only the object, something
  // below it and markers, so nothing remains and it is deleted.
  ASSERT_OK(shield().delMO(".1", found, processed));
  EXPECT_EQ(std::pair(found, processed), std::pair(4, 4));
  const Texts held{"1 ACTIVE=1|NE=.5|", "2 ACTIVE=1|LEVEL=1|FDN=.2|", "3 ACTIVE=1|NETYPE=7|"};
  EXPECT_THAT(notices(), ElementsAre("26 [" + held[0] + "] [" + held[1] + "] [" + held[2] + "]",
                                     "27 [4 ACTIVE=1|NE=.1,.|FDN=.1.2,.|]"));
  EXPECT_THAT(heldBy(shield()), ElementsAreArray(held));
  restart();
  EXPECT_THAT(heldBy(shield()), ElementsAreArray(held));
  // A rule whose FDN list has been emptied must not be taken for one that names no NE and be given
  // NETYPE=-1.
  EXPECT_FALSE(shield().isAllNeFilterRule(1));
  EXPECT_THAT(sql("select RuleID from tbl_func_rule_relation order by 1"),
              ElementsAre("1", "2", "3"));
}

TEST_P(ShieldRules, LooksRulesUpById) {
  ASSERT_OK(add({rule("NETYPE=-1"), rule("FDN=.1,.2")}));
  EXPECT_TRUE(shield().isAllNeFilterRule(1) && shield().isSelectNEType(1));
  // Id 2 names its NEs and id 3 does not exist; both get the answer false, so false does not tell
  // that a rule exists.
  for (const int32_t id : {2, 3}) {
    EXPECT_FALSE(shield().isAllNeFilterRule(id) || shield().isSelectNEType(id));
  }
  StringList fdns{"kept"};
  // Appends to the list and leaves "kept" in place; rule 1, which has no FDN, and the unknown id 3
  // add nothing.
  for (const int32_t id : {1, 2, 3}) shield().getSomeShieldAttr(id, fdns);
  EXPECT_THAT(fdns, ElementsAre("kept", ".1", ".2"));

  Rules rules{{3}, {2}, {4}};
  StringList owners{"a", "b"};
  Read_Lock_Guard guard(CAlmFiltRuleMgrBase::m_ShieldListMutex);
  // Two owners for three rules fail and leave the lists as they were, which the second call relies
  // on. With the third owner added, the rules that are not held are dropped from the list together
  // with the owners at their positions, so rule 2 keeps "b".
  EXPECT_EQ(shield().assertShieldAttrExist(rules, owners), Result::Fail);
  owners.emplace_back("c");
  EXPECT_OK(shield().assertShieldAttrExist(rules, owners));
  EXPECT_EQ(rules, Rules{{2}});
  EXPECT_THAT(owners, ElementsAre("b"));
}

TEST_P(ShieldRules, LimitsTheFdnsAndAlarmsOfEachRule) {
  const auto fits = [](size_t nes, size_t fdns, size_t infoValues) {
    const QzFMAlarmShieldAttr sized{
        0, {{"NE", StringList(nes)}, {"FDN", StringList(fdns)}, {"INFO", StringList(infoValues)}}};
    // The same rule is passed twice, so a limit on the sum over the rules would already refuse the
    // first case below.
    return shield().CheckFndAndAlmName4WexNB({sized, sized});
  };
  // NE and FDN values share one limit: 125 and 125 make 250 and pass, 125 and 126 make 251 and
  // fail. INFO holds pairs, so 501 values are 250 whole pairs and pass, while 502 are 251 and
  // fail.
  EXPECT_TRUE(fits(125, 125, 501));
  EXPECT_FALSE(fits(125, 126, 0));
  EXPECT_FALSE(fits(0, 0, 502));
}

TEST_P(ShieldRules, TellsWhetherEverythingIsHiddenNow) {
  host.clock.zone = {3600, 3600};  // Makes it Wednesday, 00:13.
  const std::string all = "ACTIVE=1|NETYPE=-1|";
  // A list that names all five levels or all six types limits nothing, but one value fewer does.
  // Start and end times of zeros set no bound. The clock stands at Wednesday, 00:13, so
  // TimeCond=3;00:00-01:00 holds and day 2 does not. ACTIVE must be given as 1, since a rule
  // without it counts as 0.
  const std::vector<std::pair<std::string, bool>> cases{
      {all + "LEVEL=1,2,3,4,5|TYPE=1,2,3,4,5,6|DELAYTIME=5", true},
      {all + "STARTTIME=00000000,000000|ENDTIME=00000000,000000", true},
      {all + "TimeCond=3;00:00-01:00", true},
      {all + "TimeCond=2;", false},
      {all + "ENDTIME=20990101,000000", false},
      {all + "LEVEL=1,2,3,4", false},
      {all + "TYPE=1,2,3,4,5", false},
      {all + "INFO=-1,-1", false},
      {all + "EXTENDINFO=LIKE,x", false},
      {all + "SPECIALALARMSTATUS=1", false},
      {"ACTIVE=0|NETYPE=-1", false},
      {"ACTIVE=00|NETYPE=-1", false},
      {"NETYPE=-1", false},
      {"ACTIVE=1|NETYPE=7", false},
  };
  // Rule 1 stays as it is beside the changing rule 2, so the answer must come from looking at more
  // than one rule.
  ASSERT_OK(add({rule("LEVEL=1"), rule("LEVEL=2")}));
  for (const auto& [text, hidden] : cases) {
    ASSERT_OK(update({rule(text, 2)}));
    EXPECT_EQ(shield().isExistAllNeFilterCond(), hidden) << text;
  }
}

// Runs an action inside the first notice.
struct InterruptedSink : EventSink {
  std::function<void()> action;

  int32_t onNameValueEvent(const NameValueEvent& /*event*/) override {
    // Empties `action` before running it, so the notices that follow, including those of the
    // deletion it starts, do not run it again.
    if (action) std::exchange(action, {})();
    return Result::Ok;
  }
};

TEST_P(ShieldRules, AChangeWaitsForTheNoticesOfTheOneBeforeButAQueryDoesNot) {
  ASSERT_OK(add({rule("LEVEL=1")}));
  const auto sink = std::make_shared<InterruptedSink>();
  HostServices services = host.services();
  services.events = sink;
  installHostServices(services);

  std::future<int32_t> deletion;
  sink->action = [&] {
    deletion = std::async(std::launch::async, [] {
      // A local count, because the update still running in the test's thread has been given
      // `failed` to write to.
      uint32_t notDeleted = 0;
      return shield().delAlarmShieldAttr({{1}}, {}, notDeleted);
    });
    // The deletion needs its own thread: it cannot finish until the update's notices have been
    // sent, and this notice is one of them. The query below does not wait and already sees the
    // updated rule.
    EXPECT_EQ(deletion.wait_for(100ms), std::future_status::timeout);
    EXPECT_THAT(heldBy(shield()), ElementsAre("1 ACTIVE=0|LEVEL=2|NETYPE=-1|"));
  };
  EXPECT_OK(update({rule("LEVEL=2", 1)}));
  EXPECT_OK(deletion.get());
  EXPECT_THAT(heldBy(shield()), IsEmpty());
}

// The engine's deletion has stored its change and left the lock; the manager has yet to announce.
TEST_P(ShieldRules, AListingBetweenTheStepsOfADeletionShowsTheStoredRules) {
  using Listing = std::tuple<int32_t, std::vector<int32_t>, StringList>;
  const auto listing = [](const CAlmFiltRuleMgrBase& manager) {
    Rules rules;
    StringList owners;
    const int32_t result = manager.queryAlarmShieldAttr(rules, owners);
    std::vector<int32_t> ids;
    for (const QzFMAlarmShieldAttr& rule : rules) ids.push_back(rule.FilterID);
    return Listing{result, ids, owners};
  };
  ASSERT_OK(add({rule("NE=.1"), rule("NE=.2")}));
  ASSERT_OK(addNorthbound({rule("NE=.3"), rule("NE=.4")}));
  setTraceLevel(TraceLevel::Debug);

  for (CAlmFiltRuleMgrBase* manager : {static_cast<CAlmFiltRuleMgrBase*>(&shield()),
                                       static_cast<CAlmFiltRuleMgrBase*>(&northbound())}) {
    // Ids run on across the managers: the shield rules took 1 and 2, so the northbound ones have 3
    // and 4.
    const int32_t first = manager == &shield() ? 1 : 3;
    Listing seen;
    Texts held;
    const auto seam = std::make_shared<TraceSeam>("CAlmFiltRuleMgrBase::DelFilterAttr leave", [&] {
      // Another client's listing, which the deleting thread waits for.
      std::tie(seen, held) = std::async(std::launch::async, [&] {
                               // The deleting thread blocks in get(), so the two queries must
                               // manage without any lock that it still holds, or the test would
                               // hang.
                               return std::pair(listing(*manager), heldBy(*manager));
                             }).get();
    });
    const auto logger = std::make_shared<spdlog::logger>("seam", seam);
    logger->set_level(spdlog::level::debug);
    setTraceLogger(logger);
    ASSERT_OK(manager == &shield() ? shield().delAlarmShieldAttr({{first}}, {}, failed)
                                   : northbound().delNBAlmFiltRules({{first}}, {}, failed));
    ASSERT_TRUE(seam->happened());
    // Rules and owners must already agree, with the deleted rule missing from both; a rule list
    // without its matching owners would give Fail.
    EXPECT_EQ(seen, (Listing{Result::Ok, {first + 1}, {"owner"}}));
    EXPECT_THAT(held, ElementsAre(HasSubstr(std::to_string(first + 1) + " ")));
    EXPECT_EQ(listing(*manager), seen);
  }
  installHostServices(host.services());
}

}  // namespace
}  // namespace Zovoru::test
