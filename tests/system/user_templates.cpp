// Alarm templates and the users' flags on them.
#include "tests/system/subjects.h"
#include "tests/template/fixture.h"

namespace Zovoru::test {
namespace {

// A flag row that has lost its last flag is dropped, but harms nobody when it stays.
std::string spentFlags() {
  // Gives "template flags|2|2|spent" for Alice, whose id is 2. It serves as a prefix of item
  // names, so it must match the way the flag rows are named in the picture.
  return joined("template flags", kAlice.UserID, kAlice.UserID) + "spent";
}

struct Templates : TemplateTest {
  using TemplateTest::add;
  using TemplateTest::contentOf;
  using TemplateTest::modify;
  using TemplateTest::remove;
  using TemplateTest::rename;
  using TemplateTest::setAddition;
  using TemplateTest::setAutoLoad;
  using TemplateTest::setAutoOpen;
  using TemplateTest::setShared;
  using TemplateTest::templates;
};

// Alice and Bob both hold a flag on each of the first five templates, so changing, renaming or
// deleting one involves the flag rows of two users.
void stock() {
  for (const char* name : {"modified", "renamed", "deleted", "deleted too", "unshared"}) {
    EXPECT_OK(Templates::add(kAlice, {.name = name, .addition = 1, .isShared = 1}));
    EXPECT_OK(Templates::setAddition(kBob, name, 1));
  }
  EXPECT_OK(
      Templates::add(kAlice, {.name = "default", .autoLoad = 1, .addition = 3, .isShared = 1}));
  // Opening at start is the one flag set on this template, so clearing it leaves the row with
  // none.
  EXPECT_OK(Templates::add(kAlice, {.name = "spent", .autoOpen = 1, .isShared = 1}));
}

// The library holds none of this in memory, so the templates without the flags will do.
void report(Picture& picture) {
  TemplateList all;
  // Root asks for shared templates of any type, so one that is no longer shared drops out of the
  // picture.
  EXPECT_OK(Templates::templates().GetUserSharedTemplate(kRoot, kAnyTemplateType, all));
  for (const CUserTemplateBaseInfo& info : all) {
    picture[joined("template", info.name)] +=
        joined(info.isShared, Templates::contentOf(info.name));
  }
}

void work(int32_t serial) {
  const std::string name = "template " + std::to_string(serial);
  // Every round claims Alice's default for the same type, so concurrent rounds keep taking it from
  // each other.
  ASSERT_OK(Templates::add(kAlice, {.name = name, .autoLoad = 1, .isShared = 1}));
  EXPECT_OK(Templates::setAutoLoad(kBob, name, 1));
  // All rounds write this one template, and its content tells which of them came last.
  EXPECT_OK(Templates::modify(kAlice, {.name = "modified", .isShared = 1, .content = name}));
  EXPECT_OK(Templates::rename(kAlice, name, name + " renamed"));
  // The key must carry the new name, since the rename has already taken the old one away.
  EXPECT_OK(Templates::remove(kAlice, {{kAlice.UserName, name + " renamed"}}).first);
}

int32_t add() { return Templates::add(kAlice, {.name = "new", .autoLoad = 1, .isShared = 1}); }

// Leaving out isShared means 0, so besides the new content and flags this withdraws the template
// from Bob, who has a flag on it.
int32_t modify() {
  return Templates::modify(kAlice,
                           {.name = "modified", .autoLoad = 1, .addition = 1, .content = "other"});
}

int32_t remove() {
  return Templates::remove(kAlice, {{kAlice.UserName, "deleted"}, {kAlice.UserName, "deleted too"}})
      .first;
}

}  // namespace

// The order matters for "unshared": its flags are set after it has stopped being shared, which
// Alice can do as its owner. Bob sets his flag on "default", which stays shared throughout. The
// last entry names the emptied flag row as follow-up, because that row may outlive the Ok.
Subject userTemplates() {
  using enum Promise;
  // clang-format off
  return {stock, report, work, {
      {"TemplateAdd", AllOrNothing, add},
      {"TemplateModify", AllOrNothing, modify},
      {"TemplateRename", AllOrNothing, [] { return Templates::rename(kAlice, "renamed", "next"); }},
      {"TemplateDelete", AllOrNothing, remove},
      {"TemplateUnshare", AllOrNothing, [] { return Templates::setShared(kAlice, "unshared", 0); }},
      {"TemplateAutoLoad", AllOrNothing,
       [] { return Templates::setAutoLoad(kAlice, "unshared", 1); }},
      {"TemplateAutoOpen", AllOrNothing, [] { return Templates::setAutoOpen(kBob, "default", 1); }},
      {"TemplateAddition", AllOrNothing,
       [] { return Templates::setAddition(kAlice, "unshared", 3); }},
      {"TemplateLastFlag", AllOrNothing,
       [] { return Templates::setAutoOpen(kAlice, "spent", 0); }, spentFlags()}}};
  // clang-format on
}

}  // namespace Zovoru::test
