/*
 * Checks the four read calls of the template log: the own listing, the shared listing, the search
 * by attribute and the content of one template. Each test stores templates and flags for several
 * users, often under equal names, so that a query which mixes up owners or users gives a wrong
 * list. Most listings go into the fixture's one list, which is compared either whole or as
 * "owner/name" keys. The last two tests cover the result codes when a statement, the connection or
 * the user table is not available.
 */
#include "tests/template/fixture.h"

namespace Zovoru::test {
namespace {

using Info = CUserTemplateBaseInfo;

// Each as "owner/name".
std::vector<std::string> keysOf(const TemplateList& listed) {
  std::vector<std::string> keys;
  for (const Info& entry : listed) keys.push_back(entry.ownerName + "/" + entry.name);
  return keys;
}

class TemplateQueries : public TemplateTest {
 protected:
  // Starts with an entry so that a query which appends to the list instead of replacing it fails
  // the comparison.
  TemplateList listed{Info{.name = "left over"}};
};
ON_BOTH_DATABASES(TemplateQueries);

TEST_P(TemplateQueries, OwnListingHoldsTheTemplatesWithAFlagRowInOrder) {
  ASSERT_OK(add(kAlice, {.name = "a", .autoOpen = 1, .addition = 2, .isShared = 1, .memo = "m"}));
  ASSERT_OK(add(kAlice, {.name = "B", .type = kOtherType, .autoLoad = 1}));
  ASSERT_OK(add(kAlice, {.name = "no flags", .isShared = 1}));
  ASSERT_OK(add(kBob, {.name = "no flags", .addition = 1, .isShared = 1}));
  // Bob flags Alice's template here, and Alice flags Bob's template of the same name in the next
  // statement. Neither row may bring "no flags" into Alice's own listing, which needs a flag of
  // hers on a template of hers.
  ASSERT_OK(setAutoOpen(kBob, "no flags", 1));
  ASSERT_OK(templates().SetUserTemplateAutoOpenAttr(kAlice, kType, {"bob", "no flags"}, 1));
  restart();

  EXPECT_OK(templates().GetUserAllTemplate(kAlice, listed));
  // The values are type, autoLoad, autoOpen, addition, shared, owner id, name, owner name and
  // memo. "B" comes before "a" because names sort by byte value, not alphabetically.
  EXPECT_THAT(listed, ElementsAre(Info{kOtherType, 1, 0, 0, 0, kAlice.UserID, "B", "alice", ""},
                                  Info{kType, 0, 1, 2, 1, kAlice.UserID, "a", "alice", "m"}));
}

TEST_P(TemplateQueries, SharedListingHoldsWhatTheCallerMayUseWithHisOwnFlags) {
  ASSERT_OK(add(kBob, {.name = "x", .autoLoad = 1, .isShared = 1}));
  ASSERT_OK(add(kAlice, {.name = "x", .autoOpen = 1, .isShared = 1, .memo = "m"}));
  ASSERT_OK(add(kAlice, {.name = "private"}));
  ASSERT_OK(add(kRoot, {.name = "x", .type = kOtherType, .isShared = 1}));
  ASSERT_OK(setAddition(kBob, "x", 2));

  EXPECT_OK(templates().GetUserSharedTemplate(kBob, kAnyTemplateType, listed));
  // Bob's own "x" and Alice's private template are left out. The flags are Bob's: his addition of
  // 2 shows, Alice's autoOpen does not. The memo is empty here although "m" was stored.
  EXPECT_THAT(listed, ElementsAre(Info{kOtherType, 0, 0, 0, 1, kRoot.UserID, "x", "root", ""},
                                  Info{kType, 0, 0, 2, 1, kAlice.UserID, "x", "alice", ""}));
  EXPECT_OK(templates().GetUserSharedTemplate(kBob, kType, listed));
  EXPECT_THAT(keysOf(listed), ElementsAre("alice/x"));
  EXPECT_OK(templates().GetUserSharedTemplate(kRoot, kAnyTemplateType, listed));
  // Root also gets Alice's private template, but like Bob not his own.
  EXPECT_THAT(keysOf(listed), ElementsAre("alice/private", "alice/x", "bob/x"));
}

TEST_P(TemplateQueries, ListingByAttributeTakesOnlyColumnNames) {
  // The name is a number so that the search on the name column below, which passes an integer, has
  // something to find.
  ASSERT_OK(add(kBob, {.name = "7", .type = kOtherType, .autoLoad = 1, .autoOpen = 1}));
  ASSERT_OK(add(kAlice, {.name = "x", .autoLoad = 1, .autoOpen = 1, .isShared = 1}));
  ASSERT_OK(setAutoOpen(kBob, "x", 1));
  const auto find = [&](int8_t type, const char* attribute, int32_t value) {
    EXPECT_OK(templates().GetUserTemplateByAttr(kBob, type, attribute, value, listed));
    return keysOf(listed);
  };

  find(kAnyTemplateType, "autoOpen", 1);
  EXPECT_THAT(listed, ElementsAre(Info{kType, 0, 1, 0, 1, kAlice.UserID, "x", "alice", ""},
                                  Info{kOtherType, 1, 1, 0, 0, kBob.UserID, "7", "bob", ""}));
  EXPECT_THAT(find(kType, "autoOpen", 1), ElementsAre("alice/x"));
  EXPECT_THAT(find(kAnyTemplateType, "name", 7), ElementsAre("bob/7"));
  // A value far above any stored one gives an empty list, not an error.
  EXPECT_THAT(find(kAnyTemplateType, "addition", 1 << 20), IsEmpty());
  // The search stays within the caller's own flag rows, so asking for Alice's id as Bob finds
  // nothing even though Alice has a row.
  EXPECT_THAT(find(kAnyTemplateType, "userid", kAlice.UserID), IsEmpty());

  // A real column outside the accepted ones, a wrong case, an empty name and an SQL condition are
  // all refused alike.
  for (const char* attribute : {"memo", "AUTOOPEN", "", "1 = 1 or autoOpen"}) {
    // Puts an entry back, because the round before left the list empty and the check that a
    // refusal clears it needs something to clear.
    listed.resize(1);
    EXPECT_EQ(templates().GetUserTemplateByAttr(kBob, kType, attribute, 1, listed),
              Result::SelectFailed);
    EXPECT_THAT(listed, IsEmpty());
  }
}

TEST_P(TemplateQueries, ContentComesBackByteForByteUpToTheLimit) {
  std::string content(10485759, '\0');
  // The pattern repeats every 257 bytes, not 256: positions 256 and 257 both hold 0 and 258 holds
  // 1. Blocks of a round size therefore differ from each other, and a swapped or repeated block
  // would show.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i % 257);
  ASSERT_OK(add(kAlice, {.name = "x", .content = content}));
  // Compared with == so that a failure does not print both strings of ten million bytes.
  EXPECT_TRUE(contentOf("x") == content);

  for (const std::string& other :
       {std::string("\\x00\0\xff'", 7), std::string("007"), std::string()}) {
    ASSERT_OK(modify(kAlice, {.name = "x", .content = other}));
    EXPECT_EQ(contentOf("x"), other);
  }
}

TEST_P(TemplateQueries, ContentOfAPrivateTemplateIsForItsOwnerAndSuperUsers) {
  ASSERT_OK(add(kAlice, {.name = "private"}));
  ASSERT_OK(add(kAlice, {.name = "shared", .isShared = 1}));
  const std::tuple<ClientOPInfo_t, templateName_t, int32_t> cases[] = {
      {kAlice, alices("private"), Result::Ok},
      {kRoot, alices("private"), Result::Ok},
      {kBob, alices("private"), Result::NoRight},
      {kBob, alices("shared"), Result::Ok},
      {kAlice, alices("missing"), Result::NoSuchTemplate},
      {kAlice, {"nobody", "shared"}, Result::NoSuchTemplate},
  };
  for (const auto& [client, key, result] : cases) {
    SCOPED_TRACE(client.UserName + " reads " + key.name);
    // A refused or failed read must leave the caller's string as it was.
    std::string content = "untouched";
    EXPECT_EQ(templates().GetUserSpecifiedTemplateContent(client, key, content), result);
    EXPECT_EQ(content, result == Result::Ok ? "content" : "untouched");
  }
}

TEST_P(TemplateQueries, FailuresHaveTheirCodes) {
  ASSERT_OK(add(kAlice, {.name = "x", .autoOpen = 1}));
  std::string content;
  // Each case holds a query, its code when a statement fails and its code when there is no
  // connection. Reading content reports a failed statement as NoSuchTemplate, unlike the listings.
  const std::tuple<std::function<int32_t()>, int32_t, int32_t> cases[] = {
      {[&] { return templates().GetUserAllTemplate(kAlice, listed); }, Result::SelectFailed,
       Result::Fail},
      {[&] { return templates().GetUserSharedTemplate(kRoot, kType, listed); },
       Result::SelectFailed, Result::Fail},
      {[&] { return templates().GetUserTemplateByAttr(kAlice, kType, "autoOpen", 1, listed); },
       Result::SelectFailed, Result::Fail},
      {[&] { return templates().GetUserSpecifiedTemplateContent(kAlice, alices("x"), content); },
       Result::NoSuchTemplate, Result::NoConnection},
  };
  for (const auto& [query, failedStatement, noConnection] : cases) {
    // Created anew for each query, so that every one of them meets a failing statement.
    const FailingStatement failing(1);
    EXPECT_EQ(query(), failedStatement);
  }
  const DatabaseOutage outage;
  for (const auto& [query, failedStatement, noConnection] : cases) EXPECT_EQ(query(), noConnection);
}

TEST_P(TemplateQueries, WithoutUsersOnlyAddingAndTheOwnListingWork) {
  // The pointer is global, so it has to be put back at the end. The checks in between are EXPECT
  // and not ASSERT, because an ASSERT that fails would leave the test before that line.
  const CUserIDMaintain* users = std::exchange(g_UserMaintain, nullptr);
  std::string content;
  EXPECT_OK(add(kAlice, {.name = "x", .autoLoad = 1}));
  EXPECT_OK(templates().GetUserAllTemplate(kAlice, listed));
  EXPECT_THAT(
      (std::vector{templates().GetUserSharedTemplate(kBob, kType, listed),
                   templates().GetUserTemplateByAttr(kAlice, kType, "autoLoad", 1, listed),
                   templates().GetUserSpecifiedTemplateContent(kAlice, alices("x"), content),
                   modify(kAlice, {.name = "x"}), rename(kAlice, "x", "y"),
                   remove(kAlice, {alices("x")}).first, setAutoLoad(kAlice, "x", 0),
                   setAutoOpen(kAlice, "x", 1), setAddition(kAlice, "x", 1),
                   setShared(kAlice, "x", 1)}),
      testing::Each(Result::Fail));
  // The failed listings above left the result of the successful one in place.
  EXPECT_THAT(keysOf(listed), ElementsAre("alice/x"));
  g_UserMaintain = users;
}

}  // namespace
}  // namespace Zovoru::test
