// The knowledge base, name groups and object groups.
#include "fm/alarm_knowledge.h"
#include "fm/name_groups.h"
#include "fm/object_groups.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"
#include "tests/system/subjects.h"

namespace Zovoru::test {
namespace {

using Entries = CAlmKnowlgLog::Entries;
using NameGroups = CNameGroupConfigMgr::Groups;

constexpr int32_t kReplace = 0;
// Every object group made here has this member, so one delMO call affects several groups.
constexpr int32_t kDeletedObject = 9;

CAlmKnowlgLog& knowledge() { return *CAlmKnowlgLog::instance(); }
CNameGroupConfigMgr& nameGroups() { return *CNameGroupConfigMgr::instance(); }
CObjGroupConfigMgr& objectGroups() { return *CObjGroupConfigMgr::instance(); }

// The first part of each kind is 7 throughout, so an alarm ID is enough to tell these entries
// apart in report().
Entries entries(const std::vector<int32_t>& alarmIds, const std::string& text = "") {
  Entries all;
  for (const int32_t id : alarmIds) all.push_back({{7, id}, text});
  return all;
}

// This and the next two drop the list of failed kinds, so a caller judges by the result alone.
int32_t addKnowledge(const Entries& added) {
  FailedKinds failures;
  return knowledge().add(added, failures);
}

int32_t updateKnowledge(const Entries& updated, int32_t mode) {
  FailedKinds failures;
  return knowledge().Update(updated, mode, failures);
}

int32_t deleteKnowledge(const Entries& deleted) {
  FailedKinds failures;
  return knowledge().del(deleted, failures);
}

// Every part of these two depends on the version.
AlarmNameGroupAttr_t nameGroup(int32_t id, int32_t version = 1) {
  // nameGroup(1, 2) differs from the stock's nameGroup(1) in name, remark and both members, so an
  // update that wrote only some of them matches neither version.
  const std::string text = joined(id, version);
  return {id, 0, 0, GroupPart::All, text, text, {{7, version}, {8, version}}};
}

ObjectGroupAttr_t objectGroup(int32_t id, int32_t version = 1) {
  const std::string text = joined(id, version);
  // The first member follows the version and the second stays: version 2 has the members 2 and 9.
  return {id, 0, GroupPart::All, {version, kDeletedObject}, text, text};
}

// Taken by value, so that callers can pass a temporary list while the manager gets a variable.
int32_t addNameGroups(NameGroups groups) { return nameGroups().addNameGroupAttrs(kAlice, groups); }

int32_t addNameGroup(AlarmNameGroupAttr_t group) {
  int32_t id = 0;
  return nameGroups().addSingleNameGroupAttr(kAlice, group, id, /*notify=*/true);
}

int32_t addObjectGroup(ObjectGroupAttr_t group) {
  int32_t id = 0;
  return objectGroups().addObjectGroupAttrs(kAlice, group, id);
}

// Serves both group managers, whose batch deletions take the same arguments. The count of deleted
// groups is dropped.
template <class Manager>
int32_t deleteAtOnce(Manager& manager, const GroupIds& ids) {
  uint32_t deleted = 0;
  return manager.batchDelGroupAttrs(kAlice, ids, deleted);
}

void stock() {
  EXPECT_OK(addKnowledge(entries({1, 2, 3, 4}, "stock")));
  // The changes below share these out: 1 is updated and 2 deleted singly, 3 and 4 are updated as a
  // list, 5 and 6 deleted as a list, 7 and 8 deleted at once. No deletion takes a group that
  // another change needs.
  for (int32_t id = 1; id <= 8; ++id) EXPECT_OK(addNameGroup(nameGroup(id)));
  // No update or deletion below names group 5, so it still holds kDeletedObject when
  // ObjectGroupsDelMO runs after the others.
  for (int32_t id = 1; id <= 5; ++id) EXPECT_OK(addObjectGroup(objectGroup(id)));
}

void report(Picture& picture) {
  Entries known;
  EXPECT_OK(knowledge().Query({{kAny, kAny}}, known));
  // Appending lets two kinds with the same alarm ID both show in the one item.
  for (const auto& [kind, text] : known) picture[joined("knowledge", kind.AlarmID)] += text;

  std::map<int32_t, AlarmNameGroupAttr_t> ofNames;
  EXPECT_OK(nameGroups().getAllAlarmNameGroups(ofNames));
  for (const auto& [id, group] : ofNames) {
    std::string& text = picture[joined("name group", id)] = joined(group.Name, group.Remark);
    for (const AlarmInfo_t& kind : group.Members) text += joined(kind.NEType, kind.AlarmID);
  }

  std::map<int32_t, ObjectGroupAttr_t> ofObjects;
  // The range has to take in the stock's groups 1 to 5 and the 6 of ObjectGroupAdd, or a change to
  // them would not show in the picture.
  EXPECT_OK(objectGroups().queryObjectGroupAttrs(kAlice, csnRange(1, 10), ofObjects));
  for (const auto& [id, group] : ofObjects) {
    picture[joined("object group", id)] =
        joined(group.Name, group.Remark, testing::PrintToString(group.Members));
  }
}

// Threads run this at once, each call with its own serial. Serial 5 adds and deletes groups
// numbered 105, which no other call touches, while knowledge entry 1 and the groups numbered 1 are
// contended by all.
void work(int32_t serial) {
  // Entry 100 + serial is not in the stock, so replacing is expected to accept a kind that is not
  // there yet.
  EXPECT_OK(updateKnowledge(entries({1, 100 + serial}, joined(serial)), kReplace));

  NameGroups names{nameGroup(100 + serial)};
  // If the add fails, the ASSERT ends this call, since the deletion below would have nothing to
  // delete.
  ASSERT_OK(nameGroups().addNameGroupAttrs(kAlice, names));
  EXPECT_OK(nameGroups().updateNameGroupAttrs(kAlice, {nameGroup(1, serial)}));
  EXPECT_OK(nameGroups().delNameGroupAttrs(kAlice, names));

  ObjectGroupAttr_t objects = objectGroup(100 + serial);
  int32_t id = 0;
  ASSERT_OK(objectGroups().addObjectGroupAttrs(kAlice, objects, id));
  EXPECT_OK(objectGroups().updateObjectGroupAttrs(kAlice, objectGroup(1, serial)));
  // Another thread may already have taken the object out of every group, and the answer must be Ok
  // even then.
  EXPECT_OK(objectGroups().delMO({kDeletedObject}));
  // `objects` was filled before delMO, so its member list may no longer be the stored one. The
  // deletion has to succeed all the same.
  EXPECT_OK(objectGroups().delObjectGroupAttrs(kAlice, objects));
}

}  // namespace

// Each change assumes the stock and moves away from it, for example to version 2, so that its
// effect shows. AllOrNothing marks single groups, the deletions at once and delMO, which must not
// be left partly done. ItemByItem marks calls that take lists: cut short, they may leave some
// items changed and others not, but each item whole.
Subject knowledgeAndGroups() {
  using enum Promise;
  // clang-format off
  return {stock, report, work, {
      {"KnowledgeAdd", ItemByItem, [] { return addKnowledge(entries({5, 6}, "added")); }},
      {"KnowledgeReplace", ItemByItem,
       [] { return updateKnowledge(entries({1, 2, 7}, "replaced"), kReplace); }},
      {"KnowledgeAppend", ItemByItem,
       [] { return updateKnowledge(entries({1, 2, 8}, "more"), CAlmKnowlgLog::APPEND_MODE); }},
      {"KnowledgeDelete", ItemByItem, [] { return deleteKnowledge(entries({3, 4})); }},

      {"NameGroupAdd", AllOrNothing, [] { return addNameGroup(nameGroup(9)); }},
      {"NameGroupUpdate", AllOrNothing,
       [] { return nameGroups().updateSingleNameGroupAttr(kAlice, nameGroup(1, 2), true); }},
      {"NameGroupDelete", AllOrNothing,
       [] { return nameGroups().delSingleNameGroupAttr(kAlice, nameGroup(2), true); }},
      {"NameGroupsAdd", ItemByItem, [] { return addNameGroups({nameGroup(10), nameGroup(11)}); }},
      {"NameGroupsUpdate", ItemByItem,
       [] { return nameGroups().updateNameGroupAttrs(kAlice, {nameGroup(3, 2), nameGroup(4, 2)}); }},
      {"NameGroupsDelete", ItemByItem,
       [] { return nameGroups().delNameGroupAttrs(kAlice, {nameGroup(5), nameGroup(6)}); }},
      {"NameGroupsDeleteAtOnce", AllOrNothing, [] { return deleteAtOnce(nameGroups(), {7, 8}); }},

      {"ObjectGroupAdd", AllOrNothing, [] { return addObjectGroup(objectGroup(6)); }},
      {"ObjectGroupUpdate", AllOrNothing,
       [] { return objectGroups().updateObjectGroupAttrs(kAlice, objectGroup(1, 2)); }},
      {"ObjectGroupDelete", AllOrNothing,
       [] { return objectGroups().delObjectGroupAttrs(kAlice, objectGroup(2)); }},
      {"ObjectGroupsDeleteAtOnce", AllOrNothing,
       [] { return deleteAtOnce(objectGroups(), {3, 4}); }},
      {"ObjectGroupsDelMO", AllOrNothing, [] { return objectGroups().delMO({kDeletedObject}); }}}};
  // clang-format on
}

}  // namespace Zovoru::test
