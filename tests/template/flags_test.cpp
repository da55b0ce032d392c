/*
 * Checks the flags that each user keeps for a template (autoLoad, autoOpen and addition) and how
 * sharing and type changes affect them. The tests add templates, mostly as Alice, set flags as
 * several users through the fixture, and compare the rows of tbl_user_template_attr. A row belongs
 * to one user and one template, so the same template can carry different flags for Alice, Bob and
 * root. Limits come from the settings, which the tests concerned lower first.
 */
#include "tests/template/fixture.h"

namespace Zovoru::test {
namespace {

class TemplateFlags : public TemplateTest {
 protected:
  // Default arguments do not apply to calls through function pointers, so the loops over this
  // array pass the type themselves.
  static constexpr std::array kSetters{setAutoLoad, setAutoOpen, setAddition};

  static void addShared(std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_OK(add(kAlice, {.name = name, .isShared = 1}));
  }
};
ON_BOTH_DATABASES(TemplateFlags);

TEST_P(TemplateFlags, NeedATemplateThatTheCallerMayUse) {
  addShared({"shared"});
  ASSERT_OK(add(kAlice, {.name = "private"}));
  for (const auto set : kSetters) {
    EXPECT_EQ(set(kAlice, "missing", 0, kType), Result::NoSuchTemplate);
    // Bob may not set a flag on Alice's private template, but clearing one that he does not have
    // succeeds and leaves no row, as the listing of his flags below shows.
    EXPECT_EQ(set(kBob, "private", 1, kType), Result::NoRight);
    EXPECT_OK(set(kBob, "private", 0, kType));
    EXPECT_OK(set(kBob, "shared", 1, kType));
    EXPECT_OK(set(kAlice, "private", 1, kType));
    EXPECT_OK(set(kRoot, "private", 1, kType));
  }
  // The three setters fill one row between them, hence a single entry with three ones for each
  // user.
  EXPECT_THAT(flagsOf(kBob), ElementsAre("shared|1|1|1"));
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("private|1|1|1"));
  EXPECT_THAT(flagsOf(kRoot), ElementsAre("private|1|1|1"));
}

TEST_P(TemplateFlags, OnlyAdditionTakesOtherValuesThanOnAndOff) {
  addShared({"x"});
  // The order matters for the last check: addition takes 2 and then -1, so -1 is what remains. The
  // refused calls leave the other two flags at 0.
  for (const int8_t value : {int8_t{2}, int8_t{-1}}) {
    EXPECT_EQ(setAutoLoad(kAlice, "x", value), Result::InvalidInput);
    EXPECT_EQ(setAutoOpen(kAlice, "x", value), Result::InvalidInput);
    EXPECT_EQ(setShared(kAlice, "x", value), Result::InvalidInput);
    EXPECT_OK(setAddition(kAlice, "x", value));
  }
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("x|0|0|-1"));
}

TEST_P(TemplateFlags, ARowGoesWithItsLastFlag) {
  addShared({"x"});
  for (const auto set : kSetters) {
    EXPECT_OK(set(kAlice, "x", 1, kType));
    // The row appears with the first flag that is set and is deleted when no flag is left, so each
    // setter starts again from an empty table.
    EXPECT_THAT(flagsOf(kAlice), SizeIs(1));
    EXPECT_OK(set(kAlice, "x", 0, kType));
    EXPECT_THAT(flagsOf(kAlice), IsEmpty());
  }
}

TEST_P(TemplateFlags, AFailedCleanUpDoesNotSpoilTheChange) {
  ASSERT_OK(add(kAlice, {.name = "x", .autoOpen = 1}));
  // Makes delete statements fail until the end of the test, so the row cannot be removed once its
  // last flag is cleared. The setter still reports success, and a row of zeros stays behind.
  const FailingStatement cleanUp("delete");
  EXPECT_OK(setAutoOpen(kAlice, "x", 0));
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("x|0|0|0"));
}

TEST_P(TemplateFlags, AUserHasOneDefaultOfEachType) {
  ASSERT_OK(add(kAlice, {.name = "a", .autoLoad = 1, .isShared = 1}));
  ASSERT_OK(add(kBob, {.name = "b", .autoLoad = 1, .addition = 1}));
  ASSERT_OK(add(kBob, {.name = "c", .type = kOtherType, .autoLoad = 1}));
  // Making "a" Bob's default takes autoLoad from "b", which has the same type. The row of "b"
  // survives because its addition is 1, while "c" keeps autoLoad because its type differs. The
  // second, identical call must change nothing.
  EXPECT_OK(setAutoLoad(kBob, "a", 1));
  EXPECT_OK(setAutoLoad(kBob, "a", 1));
  EXPECT_THAT(flagsOf(kBob), ElementsAre("a|1|0|0", "b|0|0|1", "c|1|0|0"));
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("a|1|0|0"));
}

TEST_P(TemplateFlags, StartTemplatesAreLimitedToTheWindows) {
  addShared({"a", "b", "c"});
  // With two windows, "a" and "b" use up the limit and "c" is refused. The limit counts for each
  // user separately, so Bob can fill his own two after Alice has filled hers.
  changeSettings([](Settings& changed) { changed.templateWindows = 2; });
  for (const auto& user : {kAlice, kBob}) {
    EXPECT_OK(setAutoOpen(user, "a", 1));
    EXPECT_OK(setAutoOpen(user, "b", 1));
    // Setting a flag that is already on does not count as another start template.
    EXPECT_OK(setAutoOpen(user, "b", 1));
    EXPECT_EQ(setAutoOpen(user, "c", 1), Result::TooManyStartTemplates);
    EXPECT_EQ(add(user, {.name = "d", .autoOpen = 1}), Result::TooManyStartTemplates);
  }
  EXPECT_EQ(modify(kAlice, {.name = "c", .autoOpen = 1}), Result::TooManyStartTemplates);
  // Accepted although Alice is at the limit, because "b" is already one of her two; "c" in the
  // line before would have been a third.
  EXPECT_OK(modify(kAlice, {.name = "b", .autoOpen = 1}));
}

TEST_P(TemplateFlags, TheBoardHoldsOneLessThanItsMaximumAndOneThree) {
  // A maximum of 3 leaves room for two templates on a user's board.
  changeSettings([](Settings& changed) { changed.maxTemplatesOnBoard = 3; });
  addShared({"a", "b", "c"});
  ASSERT_OK(setAddition(kAlice, "a", 3));
  // An addition of -1 takes no place: "a" and "b" still fit afterwards, and only "c" with a 3 is
  // one too many.
  EXPECT_OK(setAddition(kBob, "c", -1));
  EXPECT_OK(setAddition(kBob, "a", 3));
  EXPECT_OK(setAddition(kBob, "b", 2));
  EXPECT_EQ(setAddition(kBob, "c", 3), Result::BoardFull);
  // Allowed on a full board, since "b" already has its place and only goes from 2 to 3. As a user
  // has one 3 at most, Bob's "a" drops from 3 to 1, while Alice's own 3 on "a" stays.
  EXPECT_OK(setAddition(kBob, "b", 3));
  EXPECT_OK(setAddition(kBob, "b", 3));
  EXPECT_THAT(flagsOf(kBob), ElementsAre("a|0|0|1", "b|0|0|3", "c|0|0|-1"));
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("a|0|0|3"));
}

TEST_P(TemplateFlags, FollowTheTemplatesTypeAndStayTheUsersToChange) {
  addShared({"x"});
  ASSERT_OK(add(kBob, {.name = "default", .type = kOtherType, .autoLoad = 1, .addition = 3}));
  // setAddition refuses a type that is not the template's, here 5 for a template of type 4.
  // setAutoOpen at the end of this test accepts 4 for a template of type 5.
  EXPECT_EQ(setAddition(kBob, "x", 1, kOtherType), Result::NoSuchTemplate);
  ASSERT_OK(setAddition(kBob, "x", 1));
  ASSERT_OK(setAutoLoad(kBob, "x", 1));
  // Alice changes the type, and the flag rows of other users follow. Bob's "x" arrives in type 5
  // where "default" already has autoLoad, so "x" loses that flag and keeps its addition of 1.
  ASSERT_OK(modify(kAlice, {.name = "x", .type = kOtherType, .isShared = 1}));

  // The type has one default: Bob keeps the one that he had of the new type.
  EXPECT_THAT(flagsOf(kBob), ElementsAre("default|1|0|3", "x|0|0|1"));
  EXPECT_THAT(sql("select distinct type from tbl_user_template_attr where name = 'x'"),
              ElementsAre("5"));
  EXPECT_OK(setAddition(kBob, "x", 2, kOtherType));
  EXPECT_OK(setAutoOpen(kBob, "x", 1, kOtherType));
  EXPECT_OK(setAutoOpen(kBob, "x", 0, kOtherType));
  // With autoOpen already cleared, this takes away the last flag of "x", and so its row.
  EXPECT_OK(setAddition(kBob, "x", 0, kOtherType));
  EXPECT_THAT(flagsOf(kBob), ElementsAre("default|1|0|3"));

  // A new row takes the template's type, whatever the type given.
  EXPECT_OK(setAutoOpen(kRoot, "x", 1, kType));
  EXPECT_THAT(sql("select type from tbl_user_template_attr where userid = 1"), ElementsAre("5"));
}

TEST_P(TemplateFlags, KeepOneDefaultOfEachTypeThroughATypeChange) {
  // The names of the user's defaults of a type, as each listing shows them.
  const auto defaults = [](const ClientOPInfo_t& user, int8_t type) {
    // A default is either the user's own or somebody else's shared template, so the two listings
    // are joined and must agree with the search by flag. The own listing takes no type, which is
    // why only that loop filters by it.
    TemplateList own;
    TemplateList shared;
    TemplateList byFlag;
    EXPECT_OK(templates().GetUserAllTemplate(user, own));
    EXPECT_OK(templates().GetUserSharedTemplate(user, type, shared));
    EXPECT_OK(templates().GetUserTemplateByAttr(user, type, "autoLoad", 1, byFlag));
    std::vector<std::string> listed;
    for (const auto& entry : own) {
      if (entry.type == type && entry.autoLoad == 1) listed.push_back(entry.name);
    }
    for (const auto& entry : shared) {
      if (entry.autoLoad == 1) listed.push_back(entry.name);
    }
    std::vector<std::string> flagged;
    for (const auto& entry : byFlag) flagged.push_back(entry.name);
    EXPECT_EQ(listed, flagged);
    return listed;
  };
  addShared({"x"});
  ASSERT_OK(setAutoLoad(kBob, "x", 1));
  ASSERT_OK(modify(kAlice, {.name = "x", .type = kOtherType, .isShared = 1}));
  // Bob had no default of the new type, so "x" keeps autoLoad when it moves.
  EXPECT_THAT(defaults(kBob, kOtherType), ElementsAre("x"));
  EXPECT_THAT(defaults(kBob, kType), IsEmpty());

  ASSERT_OK(add(kBob, {.name = "own", .type = kOtherType, .autoLoad = 1}));
  EXPECT_THAT(defaults(kBob, kOtherType), ElementsAre("own"));
  // The type given is the one that "x" had before the change. The call still works on the current
  // type, where "x" replaces "own".
  ASSERT_OK(setAutoLoad(kBob, "x", 1, kType));
  EXPECT_THAT(defaults(kBob, kOtherType), ElementsAre("x"));

  // The owner's own default moves with the template and takes the place of his other one.
  ASSERT_OK(add(kAlice, {.name = "mine", .type = kType, .autoLoad = 1}));
  ASSERT_OK(modify(kAlice, {.name = "x", .type = kType, .autoLoad = 1, .isShared = 1}));
  EXPECT_THAT(defaults(kAlice, kType), ElementsAre("x"));
  EXPECT_THAT(defaults(kBob, kType), ElementsAre("x"));
  // "x" took Bob's default back to the first type, and "own" does not regain the flag that it lost
  // to "x".
  EXPECT_THAT(defaults(kBob, kOtherType), IsEmpty());
}

TEST_P(TemplateFlags, UnsharingLeavesOnlyTheOwnersAndTheAdministratorsFlags) {
  addShared({"x", "y"});
  // A flag on a template that stays shared. It must survive every round, which is the "3|y" in the
  // expected rows.
  ASSERT_OK(setAutoOpen(kBob, "y", 1));
  EXPECT_EQ(setShared(kBob, "x", 0), Result::NoRight);
  EXPECT_EQ(setShared(kAlice, "missing", 0), Result::NoSuchTemplate);

  const std::function<int32_t()> waysToUnshare[] = {
      [] { return setShared(kAlice, "x", 0); },
      [] { return setShared(kRoot, "x", 0); },
      [] { return modify(kAlice, {.name = "x", .addition = 1}); },
  };
  for (const auto& unshare : waysToUnshare) {
    // Each way starts from a shared template on which all three users have a flag, since the round
    // before removed Bob's.
    ASSERT_OK(setShared(kAlice, "x", 1));
    for (const auto& user : {kRoot, kAlice, kBob}) ASSERT_OK(setAddition(user, "x", 1));
    EXPECT_OK(unshare());
    EXPECT_THAT(sql("select userid, name from tbl_user_template_attr order by userid"),
                ElementsAre("1|x", "2|x", "3|y"));
    EXPECT_EQ(setAddition(kBob, "x", 1), Result::NoRight);
  }
}

}  // namespace
}  // namespace Zovoru::test
