#include "fm/name_groups.h"

#include <thread>

#include "tests/annotation/group_test.h"

namespace Zovoru::test {
namespace {

using Group = AlarmNameGroupAttr_t;
using Kinds = std::list<AlarmInfo_t>;

Group links() {
  return {.GroupType = 9, .Name = "links", .Remark = "it's down", .Members = {{7, 2}, {5, 1}}};
}

class NameGroups : public GroupTest<CNameGroupConfigEvent> {
 protected:
  NameGroups() : GroupTest("AlarmNameGroupConfig") {}

  static CNameGroupConfigMgr& manager() { return *CNameGroupConfigMgr::instance(); }

  int32_t add(Group group, bool notify = false) {
    return manager().addSingleNameGroupAttr(kAlice, group, newId, notify);
  }

  static int32_t update(const Group& group) {
    return manager().updateSingleNameGroupAttr(kBob, group, /*notify=*/true);
  }

  static std::map<int32_t, Group> stored() {
    std::map<int32_t, Group> groups;
    EXPECT_OK(manager().getAllAlarmNameGroups(groups));
    return groups;
  }

  int32_t newId = 0;
};
ON_BOTH_DATABASES(NameGroups);

TEST_P(NameGroups, SurviveARestartAndAreAnnounced) {
  Group group = links();
  ASSERT_OK(manager().addSingleNameGroupAttr(kAlice, group, newId, /*notify=*/true));
  EXPECT_EQ(group.Owner, kAlice.UserID);
  ASSERT_OK(add({.Name = "quiet"}));
  EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Add, {1}, 1}));

  restart();
  EXPECT_EQ(stored().at(1), group);
  ASSERT_OK(add(links()));
  EXPECT_EQ(newId, 3);
  const auto remove = [](int32_t id) {
    return manager().delSingleNameGroupAttr(kBob, {.GroupID = id}, /*notify=*/true);
  };
  EXPECT_OK(remove(1));
  EXPECT_EQ(remove(0), Result::NothingToDelete);
  EXPECT_EQ(remove(-1), Result::NameGroupIdInvalid);
  uint32_t deleted = 0;
  EXPECT_EQ(manager().batchDelGroupAttrs(kBob, {}, deleted), Result::NoNameGroupIds);
  EXPECT_OK(manager().batchDelGroupAttrs(kBob, {3, 1, 2}, deleted));
  EXPECT_EQ(deleted, 2);
  EXPECT_THAT(stored(), IsEmpty());
  EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Delete, {1}, 1},
                                       Announcement{GroupChange::BatchDelete, {3, 1, 2}, 2}));
  EXPECT_THAT(host.audit.records.take(), IsEmpty());
}

TEST_P(NameGroups, KeepToTheirLimitsAndARefusedAddUsesItsIdUp) {
  const std::pair<Group, int32_t> cases[] = {
      {{.Name = std::string(300, 'n'), .Remark = std::string(600, 'r'), .Members = Kinds(2000)},
       Result::Ok},
      {{.Remark = std::string(601, 'r')}, Result::NameGroupNameEmpty},
      {{.Name = std::string(301, 'n')}, Result::NameGroupNameTooLong},
      {{.Name = "n", .Remark = std::string(601, 'r')}, Result::NameGroupRemarkTooLong},
      {{.Name = "n", .Members = Kinds(2001)}, Result::NameGroupTooLarge},
  };
  int32_t lastId = 0;
  for (auto [group, result] : cases) {
    EXPECT_EQ(add(group), result);
    EXPECT_EQ(newId, ++lastId);
    group.GroupID = 1;
    group.Mask = GroupPart::All;
    EXPECT_EQ(update(group), result);
  }
  EXPECT_THAT(stored(), ElementsAre(Pair(1, testing::Field(&Group::Members, SizeIs(2000)))));
}

TEST_P(NameGroups, UpdateChangesThePartsThatTheMaskNames) {
  for (int32_t mask = 1; mask <= GroupPart::All; ++mask) {
    ASSERT_OK(add(links()));
    Group expected = stored().at(newId);
    // The parts outside the mask would be refused, if they were looked at.
    Group change{newId, kBob.UserID, 1, mask, "", std::string(601, 'r'), Kinds(2001)};
    if (mask & GroupPart::Name) expected.Name = change.Name = "renamed";
    if (mask & GroupPart::Remark) expected.Remark = change.Remark = "";
    if (mask & GroupPart::Members) expected.Members = change.Members = {{7, 2}, {7, 3}};
    EXPECT_OK(update(change));
    EXPECT_EQ(stored().at(newId), expected) << mask;
    EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Update, {newId}, mask}));
  }
}

TEST_P(NameGroups, UpdateThatIsRefusedOrChangesNothingIsSilent) {
  ASSERT_OK(add(links()));
  const auto before = stored();
  EXPECT_OK(update({.GroupID = 1, .Mask = 4, .Members = {{5, 1}, {7, 2}, {5, 1}}}));
  EXPECT_EQ(update({.GroupID = 1, .Mask = 0, .Name = "n"}), Result::Fail);
  EXPECT_EQ(update({.GroupID = 1, .Mask = 8, .Name = "n"}), Result::Fail);
  EXPECT_EQ(update({.GroupID = 2, .Mask = 1, .Name = "n"}), Result::NothingToUpdate);
  EXPECT_EQ(update({.GroupID = -1, .Mask = 1, .Name = "n"}), Result::NameGroupIdInvalid);
  EXPECT_EQ(stored(), before);
  EXPECT_THAT(announced(), IsEmpty());
}

TEST_P(NameGroups, ChangeWhollyOrNotAtAll) {
  const std::function<int32_t()> changes[] = {
      [&] { return add(links(), /*notify=*/true); },
      [&] {
        return update({.GroupID = newId, .Mask = 7, .Name = "n", .Members = {{1, 1}}});
      },
      [&] { return manager().delSingleNameGroupAttr(kBob, {.GroupID = newId}, /*notify=*/true); },
      [&] { return add(links(), /*notify=*/true); },
      [&] {
        uint32_t deleted = 0;
        const int32_t result = manager().batchDelGroupAttrs(kBob, {newId, newId + 1}, deleted);
        EXPECT_EQ(deleted, result == Result::Ok ? 1 : 0);
        return result;
      },
  };
  for (const auto& change : changes) {
    const auto before = stored();
    const auto failing = [&](int nth) {
      const FailingStatement statement(nth);
      return change();
    };
    for (int nth = 1; failing(nth) != Result::Ok; ++nth) ASSERT_EQ(stored(), before) << nth;
    EXPECT_NE(stored(), before);
    EXPECT_THAT(announced(), SizeIs(1));
  }
}

TEST_P(NameGroups, BatchesGiveOneEventAndOneAuditRecord) {
  CNameGroupConfigMgr::Groups groups;
  EXPECT_OK(manager().addNameGroupAttrs(kAlice, groups));
  groups = {links(), {}, links()};
  EXPECT_EQ(manager().addNameGroupAttrs(kAlice, groups), Result::Partial);
  for (Group& group : groups) group.Mask = GroupPart::Members;
  groups.reverse();
  EXPECT_EQ(manager().updateNameGroupAttrs(kAlice, groups), Result::Partial);
  EXPECT_EQ(manager().delNameGroupAttrs(kAlice, groups), Result::Partial);
  EXPECT_EQ(manager().delNameGroupAttrs(kAlice, groups), Result::NothingToDelete);

  EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Add, {1, 3}, 1},
                                       Announcement{GroupChange::Update, {3, 1}, 2},
                                       Announcement{GroupChange::Delete, {3, 1}, 3}));
  std::vector<std::string> audited;
  for (const AuditRecord& record : host.audit.records.take()) {
    EXPECT_EQ(record.Info.Token, kAlice.Token);
    audited.push_back(WstringToString(record.Info.Operation + L", " + record.Detail) + ", " +
                      LongToString(record.Result) + ", " + LongToString(record.Failed) + " of " +
                      LongToString(record.Total));
  }
  EXPECT_THAT(audited, ElementsAre("Add alarm name groups, Rule ID: 1, 33001, 1 of 3",
                                   "Update alarm name groups, Rule ID: 3, 33001, 1 of 3",
                                   "Delete alarm name groups, Rule ID: 3, 33001, 1 of 3",
                                   "Delete alarm name groups, Rule ID: 3, 33042, 3 of 3"));
}

TEST_P(NameGroups, ALostEventLeavesTheChangeAndAGapInTheNumbers) {
  channel->broken = true;
  EXPECT_OK(add(links(), /*notify=*/true));
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("sendNotifyEvent failed")));
  channel->broken = false;
  EXPECT_OK(add(links(), /*notify=*/true));
  EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Add, {2}, 2}));
}

TEST_P(NameGroups, GiveNoStoredIdOutAgainAfterStartingWithoutTheDatabase) {
  ASSERT_OK(add(links()));
  restart();
  {
    const DatabaseOutage outage;
    EXPECT_EQ(add(links()), Result::NoConnection);
  }
  EXPECT_OK(add(links()));
  EXPECT_EQ(newId, 2);
}

TEST_P(NameGroups, StopAtAHundredUnderConcurrentCallers) {
  std::atomic<int> refused = 0;
  std::vector<std::jthread> callers;
  for (int caller = 0; caller < 4; ++caller) {
    callers.emplace_back([&] {
      for (int i = 0; i < 30; ++i) {
        Group group{.Name = "n"};
        int32_t id = 0;
        const int32_t result = manager().addSingleNameGroupAttr(kAlice, group, id, true);
        refused += result == Result::TooManyNameGroups;
      }
    });
  }
  callers.clear();
  EXPECT_EQ(refused, 20);
  std::vector<Announcement> expected;
  for (int32_t id = 1; id <= 100; ++id) expected.push_back({GroupChange::Add, {id}, id});
  EXPECT_EQ(announced(), expected);
}

}  // namespace
}  // namespace Zovoru::test
