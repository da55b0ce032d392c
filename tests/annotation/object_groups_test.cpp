// What object groups do differently from name groups, with which they share the rest.
#include "fm/object_groups.h"

#include "tests/annotation/group_test.h"

namespace Zovoru::test {
namespace {

using Group = ObjectGroupAttr_t;
using Objects = std::list<int32_t>;

class ObjectGroups : public GroupTest<CObjGroupConfigEvent> {
 protected:
  ObjectGroups() : GroupTest("ObjectGroupConfig") {}

  static CObjGroupConfigMgr& manager() { return *CObjGroupConfigMgr::instance(); }

  int32_t add(Group group, const ClientOPInfo_t& client = kAlice) {
    return manager().addObjectGroupAttrs(client, group, newId);
  }

  static std::map<int32_t, Group> stored(const GroupIds& ids) {
    std::map<int32_t, Group> groups;
    EXPECT_OK(manager().queryObjectGroupAttrs(kBob, ids, groups));
    return groups;
  }

  int32_t newId = 0;
};
ON_BOTH_DATABASES(ObjectGroups);

TEST_P(ObjectGroups, SurviveARestartAndAreAnnounced) {
  ASSERT_OK(add({.Members = {4, 2}, .Name = "north", .Remark = "r"}));
  ASSERT_OK(add({.Members = {5}, .Name = "south"}));
  EXPECT_OK(manager().updateObjectGroupAttrs(kBob, {.GroupID = 1, .Mask = 4, .Members = {2, 4}}));
  EXPECT_OK(manager().updateObjectGroupAttrs(kBob, {1, 0, 5, {9, 3}, "west"}));
  EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Add, {1}, 1},
                                       Announcement{GroupChange::Add, {2}, 2},
                                       Announcement{GroupChange::Update, {1}, 3}));
  restart();
  EXPECT_THAT(stored({1, 7}),
              ElementsAre(Pair(1, Group{1, kAlice.UserID, 0, {9, 3}, "west", "r"})));
  ASSERT_OK(add({.Name = "east"}));
  EXPECT_OK(manager().delObjectGroupAttrs(kBob, {.GroupID = 1}));
  uint32_t deleted = 0;
  EXPECT_OK(manager().batchDelGroupAttrs(kBob, {3, 1}, deleted));
  EXPECT_EQ(deleted, 1);
  EXPECT_THAT(stored({1, 2, 3}), ElementsAre(testing::Key(2)));
  EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Add, {3}, 1},
                                       Announcement{GroupChange::Delete, {1}, 2},
                                       Announcement{GroupChange::BatchDelete, {3, 1}, 3}));
}

TEST_P(ObjectGroups, KeepToTheirLimitsAndOnlyABadOwnerUsesAnIdUp) {
  EXPECT_EQ(add({}), Result::ObjectGroupNameEmpty);
  EXPECT_EQ(add({.Name = std::string(301, 'n')}), Result::ObjectGroupNameTooLong);
  EXPECT_EQ(add({.Name = "n", .Remark = std::string(601, 'r')}), Result::ObjectGroupRemarkTooLong);
  EXPECT_EQ(add({.Members = Objects(5001), .Name = "n"}), Result::ObjectGroupTooLarge);
  EXPECT_EQ(add({.Name = "n"}, {.UserID = -1}), Result::InvalidInput);
  EXPECT_EQ(manager().delObjectGroupAttrs(kBob, {}), Result::ObjectGroupIdInvalid);
  EXPECT_EQ(manager().updateObjectGroupAttrs(kBob, {}), Result::ObjectGroupIdInvalid);
  uint32_t deleted = 0;
  EXPECT_EQ(manager().batchDelGroupAttrs(kBob, {}, deleted), Result::NoObjectGroupIds);
  EXPECT_THAT(announced(), IsEmpty());

  EXPECT_OK(add({.Members = Objects(5000), .Name = "n"}));
  EXPECT_EQ(newId, 2);
  for (int count = 1; count < 100; ++count) ASSERT_OK(add({.Name = "n"}));
  EXPECT_EQ(add({.Name = "n"}), Result::TooManyObjectGroups);
}

TEST_P(ObjectGroups, AnnounceAnAddOrADeleteEvenWhenTheTableRefusesIt) {
  ASSERT_OK(add({.Members = {1}, .Name = "n"}));
  const auto before = stored({1, 2});
  const auto uncommitted = [](const std::function<int32_t()>& change) {
    const FailingStatement commit("commit");
    return change();
  };
  const Group renamed{.GroupID = 1, .Mask = 1, .Name = "other"};
  uint32_t deleted = 0;
  EXPECT_EQ(uncommitted([&] { return add({.Name = "n"}); }), Result::InsertFailed);
  EXPECT_EQ(uncommitted([&] { return manager().updateObjectGroupAttrs(kBob, renamed); }),
            Result::UpdateFailed);
  EXPECT_EQ(uncommitted([&] { return manager().delMO({1}); }), Result::DeleteFailed);
  EXPECT_EQ(uncommitted([&] { return manager().delObjectGroupAttrs(kBob, renamed); }),
            Result::DeleteFailed);
  EXPECT_EQ(uncommitted([&] { return manager().batchDelGroupAttrs(kBob, {1}, deleted); }),
            Result::DeleteFailed);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(stored({1, 2}), before);
  EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Add, {1}, 1},
                                       Announcement{GroupChange::Add, {2}, 2},
                                       Announcement{GroupChange::Delete, {1}, 3},
                                       Announcement{GroupChange::BatchDelete, {1}, 4}));
}

TEST_P(ObjectGroups, LoseDeletedObjectsAndStayWhenEmpty) {
  for (const Objects& members : {Objects{10, 11, 12}, {12}, {10}}) {
    ASSERT_OK(add({.Members = members, .Name = "n"}));
  }
  announced();
  EXPECT_OK(manager().delMO({99}));
  EXPECT_OK(manager().delMO({10, 11}));
  EXPECT_THAT(announced(), ElementsAre(Announcement{GroupChange::Update, {1, 3}, 4}));
  const auto groups = stored({1, 2, 3});
  EXPECT_THAT(groups.at(1).Members, ElementsAre(12));
  EXPECT_THAT(groups.at(2).Members, ElementsAre(12));
  EXPECT_THAT(groups.at(3).Members, IsEmpty());
}

}  // namespace
}  // namespace Zovoru::test
