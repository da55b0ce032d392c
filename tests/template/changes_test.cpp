/*
 * Drives the template manager through adding, modifying, renaming, deleting and flagging, and
 * compares the result codes with the rows left in the template table and the flag table. Templates
 * read back as "owner id|name" and flags as "name|autoLoad|autoOpen|addition", where Root is 1,
 * Alice 2 and Bob 3. The fixture's short helpers for modifying, renaming and flagging address
 * Alice's templates whoever calls, so tests about other owners pass a full key to the manager.
 * Tests of refusals and failures take a copy of both tables first and expect it unchanged
 * afterwards.
 */
#include <thread>

#include "tests/template/fixture.h"

namespace Zovoru::test {
namespace {

class TemplateChanges : public TemplateTest {};
ON_BOTH_DATABASES(TemplateChanges);

TEST_P(TemplateChanges, AddChecksSizesAndTheAllObjectsName) {
  using Added = InnerTemplateInfo_t;
  // Sits exactly on each limit: 2000 alarms, 1000 NE types, 120 characters of name and 300 of
  // memo. One more of any of them is refused below.
  const Added largest{.alarms = std::list<AlarmInfo_t>(2000),
                      .neTypes = std::list<int32_t>(1000),
                      .key = {"bob", std::string(120, 'n')},
                      .content = "c",
                      .memo = std::string(300, 'm')};
  // Each case spoils one thing about a good template. The content limit is exclusive: 10485760
  // bytes, which is 10 * 1024 * 1024, are already too many.
  const std::pair<std::function<void(Added&)>, int32_t> cases[] = {
      {[](Added& added) { added.content.clear(); }, Result::TemplateContentSize},
      {[](Added& added) { added.content.resize(10485760); }, Result::TemplateContentSize},
      {[](Added& added) { added.key.name += 'n'; }, Result::Fail},
      {[](Added& added) { added.alarms.emplace_back(); }, Result::Fail},
      {[](Added& added) { added.neTypes.emplace_back(); }, Result::Fail},
      {[](Added& added) { added.memo += 'm'; }, Result::InvalidInput},
      {[](Added& added) {
         // The name "All Objects" is refused together with a list of alarms or of NE types, but
         // accepted further down without either.
         added = {.alarms = {{1, 2}}, .key = {"", "All Objects"}};
       },
       Result::Fail},
      {[](Added& added) {
         added = {.neTypes = {1}, .key = {"", "All Objects"}};
       },
       Result::Fail},
  };
  for (const auto& [spoil, result] : cases) {
    // A fresh copy for each case, so that one fault cannot mask the next.
    Added added = largest;
    spoil(added);
    EXPECT_EQ(templates().AddUserTemplate(kAlice, added), result);
  }
  EXPECT_OK(templates().AddUserTemplate(kAlice, largest));
  EXPECT_OK(add(kAlice, {.name = "All Objects"}));
  // The key said "bob", yet the row belongs to Alice: the caller becomes the owner.
  EXPECT_THAT(stored(), ElementsAre("2|All Objects", "2|" + largest.key.name));
  EXPECT_THAT(flagsOf(kAlice), IsEmpty());
}

TEST_P(TemplateChanges, AUserOwnsEachNameOnceAnd200Templates) {
  for (int i = 0; i < 200; ++i) ASSERT_OK(add(kAlice, {.name = std::to_string(i)}));
  // Alice already has 200 templates here, so the answer also shows that a taken name is reported
  // ahead of the full quota. The other type does not make the name free.
  EXPECT_EQ(add(kAlice, {.name = "7", .type = kOtherType}), Result::TemplateExists);
  EXPECT_EQ(add(kAlice, {.name = "200"}), Result::TooManyTemplates);
  EXPECT_OK(add(kBob, {.name = "7"}));
}

TEST_P(TemplateChanges, ConcurrentAddsKeepTheLimitOfStartTemplates) {
  std::atomic<int32_t> added = 0;
  std::vector<std::jthread> threads;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
    threads.emplace_back([&, name] {
      // The comparison adds 1 for a success and 0 for a refusal, and the atomic counter needs no
      // lock.
      added += add(kAlice, {.name = name, .autoOpen = 1}) == Result::Ok;
      TemplateList listed;
      EXPECT_OK(templates().GetUserAllTemplate(kAlice, listed));
    });
  }
  // Destroying the jthreads joins them, so the counter is final before it is read.
  threads.clear();
  // Exactly as many adds as the limit allows must win, which presumes a setting of at most eight,
  // the number of threads.
  EXPECT_EQ(added, settings()->templateWindows);
  EXPECT_THAT(stored(), SizeIs(added.load()));
}

TEST_P(TemplateChanges, ModifyReplacesTheTemplateAndTheCallersFlagsOnly) {
  ASSERT_OK(add(kAlice, {.name = "x", .autoOpen = 1, .isShared = 1}));
  EXPECT_EQ(modify(kBob, {.name = "x"}), Result::NoRight);
  EXPECT_EQ(modify(kAlice, {.name = "missing"}), Result::NoSuchTemplate);

  // One character more than an add accepts; a modification takes it.
  const std::string longMemo(301, 'm');
  // The addition 0x10002 is 65538 and is read back below as 2, so the high part does not survive.
  EXPECT_OK(
      modify(kRoot, {.name = "x", .type = kOtherType, .addition = 0x10002, .memo = longMemo}));
  EXPECT_THAT(sql("select type, isShared, memo from tbl_user_template"),
              ElementsAre("5|0|" + longMemo));
  // Root gets a flag row of his own, while Alice's stays as it was although the template is hers.
  EXPECT_THAT(flagsOf(kRoot), ElementsAre("x|0|0|2"));
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("x|0|1|0"));

  EXPECT_OK(modify(kAlice, {.name = "x"}));
  // A modification without flags leaves the caller's row in place with zeros; it does not delete
  // it.
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("x|0|0|0"));
}

TEST_P(TemplateChanges, ASavedDefaultReplacesTheOtherDefaultOfItsType) {
  const templateName_t bobs{kBob.UserName, "shared"};
  ASSERT_OK(add(kBob, {.name = "shared", .isShared = 1}));
  // Saves Bob's template with no flags set, which leaves the all-zero row that a later default has
  // to clear away.
  ASSERT_OK(templates().ModifyUserTemplate(kBob, kType, 0, 0, 1, bobs, "c", 0, ""));
  ASSERT_OK(templates().SetUserTemplateAutoLoadAttr(kAlice, kType, bobs, 1));
  ASSERT_THAT(flagsOf(kBob), ElementsAre("shared|0|0|0"));

  // The default on another user's template gives way too, and rows left without flags go,
  // whoever holds them.
  ASSERT_OK(add(kAlice, {.name = "a", .autoLoad = 1}));
  // Alice's row on Bob's template had nothing but the default, so losing it removes the row.
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("a|1|0|0"));
  EXPECT_THAT(flagsOf(kBob), IsEmpty());
  ASSERT_OK(add(kAlice, {.name = "b", .type = kOtherType, .autoLoad = 1, .addition = 1}));
  EXPECT_OK(add(kAlice, {.name = "c", .autoLoad = 1}));
  // The new default "c" displaced "a" of the same type, but not "b", which is of the other type.
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("b|1|0|1", "c|1|0|0"));

  EXPECT_OK(modify(kAlice, {.name = "c", .type = kOtherType, .autoLoad = 1}));
  // "c" has moved to the type of "b" and takes the default there. The row of "b" survives because
  // its addition is still set.
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("b|0|0|1", "c|1|0|0"));
}

TEST_P(TemplateChanges, RenameKeepsTheOwnerAndTakesEverybodysFlagsAlong) {
  ASSERT_OK(add(kAlice, {.name = "x", .autoLoad = 1, .isShared = 1}));
  ASSERT_OK(add(kAlice, {.name = "taken"}));
  ASSERT_OK(add(kBob, {.name = "x", .addition = 1}));
  ASSERT_OK(add(kBob, {.name = "y"}));
  ASSERT_OK(setAutoOpen(kBob, "x", 1));

  EXPECT_EQ(rename(kBob, "x", "z"), Result::NoRight);
  EXPECT_EQ(rename(kAlice, "missing", "z"), Result::NoSuchTemplate);
  // The user name in the new key does not count: "taken" clashes with Alice's own template, and
  // the rename below to bob's "y" leaves the template with Alice.
  EXPECT_EQ(templates().ModifyUserTemplateName(kAlice, alices("x"), {"bob", "taken"}),
            Result::TemplateExists);
  EXPECT_OK(templates().ModifyUserTemplateName(kRoot, alices("x"), {"bob", "y"}));
  EXPECT_THAT(stored(), ElementsAre("2|taken", "2|y", "3|x", "3|y"));
  EXPECT_THAT(flagsOf(kAlice), ElementsAre("y|1|0|0"));
  // The first row is on Bob's own "x", which the rename must not touch; the second is his flag on
  // Alice's template, now under its new name.
  EXPECT_THAT(flagsOf(kBob), ElementsAre("x|0|0|1", "y|0|1|0"));
}

TEST_P(TemplateChanges, OnlyASuperUserDeletesAnotherUsersTemplate) {
  for (const auto& owner : {kRoot, kAlice, kBob})
    ASSERT_OK(add(owner, {.name = "x", .isShared = 1}));
  ASSERT_OK(setAutoOpen(kBob, "x", 1));

  EXPECT_THAT(remove(kBob, {}), Pair(Result::Ok, 0));
  // For deletion another user's template counts as not found, even a shared one, where a rename
  // would answer NoRight.
  EXPECT_THAT(remove(kBob, {alices("x")}), Pair(Result::NoSuchTemplate, 0));
  EXPECT_THAT(remove(kRoot, {{"nobody", "x"}}), Pair(Result::NoSuchTemplate, 0));
  // One key of two matched, hence Partial and a count of 1.
  EXPECT_THAT(remove(kBob, {alices("x"), {"", "x"}}), Pair(Result::Partial, 1));
  EXPECT_THAT(stored(), ElementsAre("1|x", "2|x"));
  EXPECT_THAT(flagsOf(kBob), SizeIs(1));

  EXPECT_THAT(remove(kRoot, {alices("x"), {"root", "x"}}), Pair(Result::Ok, 2));
  // Bob's flag on Alice's template has to go with the template, although Root deleted it.
  EXPECT_THAT(bothTables(), Pair(IsEmpty(), IsEmpty()));
}

TEST_P(TemplateChanges, AnOwnerThatCannotBeLookedUpDeletesNothing) {
  struct Outage : TestRights {
    std::optional<int32_t> userId(const std::string& /*name*/) const override {
      throw std::runtime_error("rights service down");
    }
  };
  // Bob has an "x" as well, so a deletion that lost track of the owner would hit his template and
  // be noticed.
  ASSERT_OK(add(kAlice, {.name = "x", .isShared = 1}));
  ASSERT_OK(add(kBob, {.name = "x", .autoOpen = 1}));
  ASSERT_OK(add(kBob, {.name = "y", .autoOpen = 1}));
  const auto before = bothTables();
  auto services = host.services();
  services.rights = std::make_shared<Outage>();
  installHostServices(services);
  for (const auto& caller : {kBob, kRoot}) {
    EXPECT_THAT(remove(caller, {alices("x")}), Pair(Result::NoSuchTemplate, 0));
  }
  // Bob gets the same answer as with a working service. Root, who may change any template, now
  // fails because the owner's name cannot be turned into an id.
  EXPECT_EQ(modify(kBob, {.name = "x"}), Result::NoRight);
  EXPECT_EQ(modify(kRoot, {.name = "x"}), Result::NoSuchTemplate);
  EXPECT_EQ(rename(kRoot, "x", "z"), Result::NoSuchTemplate);
  EXPECT_EQ(setShared(kRoot, "x", 0), Result::NoSuchTemplate);
  EXPECT_EQ(setAutoOpen(kBob, "x", 1), Result::NoSuchTemplate);
  EXPECT_EQ(bothTables(), before);

  // His own templates he names with his own name, or with none.
  EXPECT_THAT(remove(kBob, {alices("x"), {"bob", "x"}, {"", "y"}}), Pair(Result::Partial, 2));
  EXPECT_THAT(stored(), ElementsAre("2|x"));
}

TEST_P(TemplateChanges, DeleteTakesMoreKeysThanAStatementCanBind) {
  ASSERT_OK(add(kAlice, {.name = "x", .autoLoad = 1}));
  // PostgreSQL takes at most 65535 parameters in one statement, and 40000 keys of two parts each
  // would need 80000. The keys therefore have to be split up.
  std::list<templateName_t> keys(40000, alices("missing"));
  // The one real key comes last, so it is found only if the work goes on to the end of the list.
  keys.push_back(alices("x"));
  EXPECT_THAT(remove(kAlice, keys), Pair(Result::Partial, 1));
  EXPECT_THAT(bothTables(), Pair(IsEmpty(), IsEmpty()));
}

TEST_P(TemplateChanges, NamesArePlainData) {
  ASSERT_OK(add(kAlice, {.name = "bystander", .autoOpen = 1}));
  const auto before = bothTables();
  // Each name would go astray in its own way: as a LIKE wildcard, as the end of a quoted string,
  // as a placeholder, or by a comparison that ignores case and so hits the bystander.
  for (const std::string name : {"%", "' or ''='", "\"; -- %s :name ? \\", "BYSTANDER"}) {
    EXPECT_OK(add(kAlice, {.name = name, .isShared = 1, .memo = name}));
    EXPECT_OK(setAddition(kBob, name, 1));
    EXPECT_OK(modify(kAlice, {.name = name, .content = name}));
    EXPECT_OK(rename(kAlice, name, name + name));
    EXPECT_EQ(contentOf(name + name), name);
    EXPECT_THAT(remove(kAlice, {alices(name + name)}), Pair(Result::Ok, 1));
    // Back to the starting rows after each name, which also means that Bob's flag went with the
    // template.
    EXPECT_EQ(bothTables(), before);
  }
}

TEST_P(TemplateChanges, AFailedStatementGivesItsCodeAndChangesNothing) {
  constexpr int32_t kRead = Result::SelectFailed;
  constexpr int32_t kWrite = Result::WriteFailed;
  constexpr int32_t kFlagRow = Result::Fail;
  // Gives both templates flags of two users, so that the changes below really reach the statements
  // that clear, displace or retype other rows.
  ASSERT_OK(add(kAlice, {.name = "a", .autoLoad = 1, .addition = 3, .isShared = 1}));
  ASSERT_OK(add(kAlice, {.name = "b", .addition = 1, .isShared = 1}));
  ASSERT_OK(setAutoLoad(kBob, "a", 1));
  ASSERT_OK(setAutoOpen(kBob, "b", 1));
  const auto before = bothTables();

  const auto addDefault = [] { return add(kAlice, {.name = "c", .autoLoad = 1, .autoOpen = 1}); };
  // Stops sharing "b", on which Bob has a flag, and takes Alice's default away from "a", all in
  // one call.
  const auto unshareAsDefault = [] { return modify(kAlice, {.name = "b", .autoLoad = 1}); };
  const auto unshare = [] { return setShared(kAlice, "b", 0); };
  const auto retype = [] { return modify(kAlice, {.name = "a", .type = 5, .isShared = 1}); };
  const auto removeOne = [] {
    // The count must not include rows whose deletion was rolled back.
    const auto [result, deleted] = remove(kAlice, {alices("a")});
    EXPECT_EQ(deleted, 0);
    return result;
  };
  // Each case names a change, a piece of the SQL text that is to fail, and the code expected then;
  // repeating a change with other pieces walks through its statements. The pieces must match the
  // manager's SQL literally. The space after "tbl_user_template " matters, as it keeps the piece
  // from matching the flag table's longer name.
  const std::tuple<std::function<int32_t()>, const char*, int32_t> cases[] = {
      {addDefault, "select userId", kRead},
      {addDefault, "and autoOpen =", kRead},
      {addDefault, "count(*) from tbl_user_template ", kRead},
      {addDefault, "set autoLoad", kWrite},
      {addDefault, "insert into tbl_user_template_attr", kFlagRow},
      {addDefault, "commit", kWrite},
      {unshareAsDefault, "select autoLoad", kRead},
      {unshareAsDefault, "userid in", kWrite},
      {unshareAsDefault, "set autoLoad", kWrite},
      {unshareAsDefault, "insert", kFlagRow},
      {retype, "type <> :typeHolder2", kWrite},
      {retype, "other.autoLoad = 1", kWrite},
      {[] { return rename(kAlice, "a", "c"); }, "update tbl_user_template_attr", kWrite},
      {removeOne, "tbl_user_template_attr", Result::DeleteFailed},
      {removeOne, "commit", Result::DeleteFailed},
      {unshare, "select userid", kWrite},
      {unshare, "userid in", kWrite},
      {[] { return setAutoLoad(kBob, "b", 1); }, "and name = :nameHolder", kRead},
      {[] { return setAutoLoad(kBob, "b", 1); }, "type = :typeHolder where", kWrite},
      {[] { return setAutoOpen(kBob, "b", 0); }, "select autoLoad", kRead},
      {[] { return setAddition(kBob, "b", 1); }, "select isShared", kRead},
      {[] { return setAddition(kAlice, "b", 3); }, "type = :typeHolder where", kWrite},
  };
  for (const auto& [change, statement, result] : cases) {
    SCOPED_TRACE(statement);
    const FailingStatement failing(statement);
    EXPECT_EQ(change(), result);
    // Without this check a piece that no longer matches any statement could go unnoticed.
    EXPECT_TRUE(failing.happened());
    // Whatever ran ahead of the failing statement, even up to the commit, must have been undone.
    EXPECT_EQ(bothTables(), before);
  }
  // With the whole database away the add gives the general Fail rather than the code of a read or
  // a write.
  const DatabaseOutage outage;
  EXPECT_EQ(addDefault(), Result::Fail);
}

}  // namespace
}  // namespace Zovoru::test
