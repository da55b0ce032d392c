/*
 * Reads and writes groups and their members, which lie in separate tables. Layout names the tables
 * and columns for each kind of group, so the same templates serve alarm name groups and object
 * groups. Calls that work on both tables do so in one transaction, and what they report to the
 * caller is settled after its result is known.
 */
#include "platform/tables/groups.h"

#include "platform/sql/guard.h"
#include "platform/tables/internal/group_rows.h"

namespace Zovoru {
namespace {

using namespace GroupRows;

// The transaction keeps a change from coming between the groups and their members.
template <class Group>
int32_t readGroups(const char* operation, const SACondition& which,
                   std::map<int32_t, Group>& groups) {
  groups.clear();
  const int32_t result = withTransaction(operation, Result::SelectFailed, [&](SAConnection& db) {
    SACommand select(db, "select *" + from(Layout<Group>::kGroups, which));
    select.Execute();
    while (select.FetchNext()) {
      const int32_t id = select.Field("GroupID").asLong();
      Layout<Group>::groupColumns(groups[id] = {.GroupID = id}, readerOf(select));
    }
    readMembers(db, which, groups);
    return Result::Ok;
  });
  // A failure halfway may have left some groups in the map, perhaps without their members.
  if (result != Result::Ok) groups.clear();
  return result;
}

}  // namespace

template <class Group>
int32_t GroupTableOperator<Group>::getMaxRuleID(int32_t& id) {
  return queryNumber("GroupTableOperator::getMaxRuleID",
                     "select max(GroupID)" + from(Layout<Group>::kGroups), id);
}

template <class Group>
int32_t GroupTableOperator<Group>::getGroupCount(int32_t& count) {
  return queryNumber("GroupTableOperator::getGroupCount",
                     "select count(*)" + from(Layout<Group>::kGroups), count);
}

template <class Group>
int32_t GroupTableOperator<Group>::isGroupExist(int32_t id, bool& exists) {
  int32_t count = 0;
  const int32_t result =
      queryNumber("GroupTableOperator::isGroupExist",
                  "select count(*)" + from(Layout<Group>::kGroups, hasId(id)), count);
  // Tells something only when the result is Ok; after a failure, false does not mean that the
  // group is missing.
  exists = count > 0;
  return result;
}

template <class Group>
int32_t GroupTableOperator<Group>::getMembersByID(int32_t id, Members& members) {
  constexpr const char* kOperation = "GroupTableOperator::getMembersByID";
  return withConnection(kOperation, Result::SelectFailed, [&](SAConnection& db) {
    std::map<int32_t, Group> groups;
    readMembers(db, hasId(id), groups);
    // The lookup makes an empty record when nothing was read, so a group without members and an id
    // without a group both give an empty list and Ok.
    members = std::move(groups[id].Members);
    return Result::Ok;
  });
}

template <class Group>
int32_t GroupTableOperator<Group>::addGroupConfig(const Group& group) {
  constexpr const char* kOperation = "GroupTableOperator::addGroupConfig";
  return withTransaction(kOperation, Result::InsertFailed, [&](SAConnection& db) {
    insertGroup(db, group);
    insertMembers(db, group);
    return Result::Ok;
  });
}

template <class Group>
int32_t GroupTableOperator<Group>::updateGroupConfig(const Group& group) {
  constexpr const char* kOperation = "GroupTableOperator::updateGroupConfig";
  return withTransaction(kOperation, Result::UpdateFailed, [&](SAConnection& db) {
    updateBasicInfo(db, group);
    // Mask 5, for name and members, contains the 4 and so has the members written as well; mask 3
    // leaves them alone.
    if (group.Mask & GroupPart::Members) updateMapInfo(db, group);
    return Result::Ok;
  });
}

template <class Group>
int32_t GroupTableOperator<Group>::delGroupConfig(int32_t id) {
  uint32_t deleted = 0;
  const int32_t result = batchDelGroupAttrs({id}, deleted);
  // The batch call counts a missing group as success, so a count of 0 is turned into a failure
  // here. An error of the batch call itself passes through.
  return result == Result::Ok && deleted == 0 ? Result::NothingToDelete : result;
}

template <class Group>
int32_t GroupTableOperator<Group>::batchDelGroupAttrs(const GroupIds& ids, uint32_t& deleted) {
  constexpr const char* kOperation = "GroupTableOperator::batchDelGroupAttrs";
  int64_t rows = 0;
  const int32_t result = withTransaction(kOperation, Result::DeleteFailed, [&](SAConnection& db) {
    executeSql(db, "delete" + from(Layout<Group>::kMembers, isAnyOf("GroupID", ids)));
    // Only this count is kept, so `deleted` tells the number of groups and leaves out the member
    // rows above.
    rows = executeSql(db, "delete" + from(Layout<Group>::kGroups, isAnyOf("GroupID", ids)));
    return Result::Ok;
  });
  // `rows` may be set although the transaction then failed, so it counts only after Ok.
  deleted = result == Result::Ok ? static_cast<uint32_t>(rows) : 0;
  return result;
}

// The templates are defined in this source file, so other files can link only against the kinds
// instantiated here. A further kind of group needs its own line, and a Layout.
template class GroupTableOperator<AlarmNameGroupAttr_t>;
template class GroupTableOperator<ObjectGroupAttr_t>;

int32_t CAlarmNameGroupTableOperator::getAllAlarmNameGroups(
    std::map<int32_t, AlarmNameGroupAttr_t>& groups) {
  return readGroups("CAlarmNameGroupTableOperator::getAllAlarmNameGroups", {}, groups);
}

int32_t CObjGroupTableOperator::queryObjGroups(const GroupIds& ids,
                                               std::map<int32_t, ObjectGroupAttr_t>& groups) {
  return readGroups("CObjGroupTableOperator::queryObjGroups", isAnyOf("GroupID", ids), groups);
}

int32_t CObjGroupTableOperator::delByNE(const std::set<int32_t>& fdnIds, GroupIds& changed,
                                        const std::function<void(const GroupIds&)>& beforeCommit) {
  constexpr const char* kOperation = "CObjGroupTableOperator::delByNE";
  const SqlText members = from(Layout<ObjectGroupAttr_t>::kMembers, isAnyOf("FDNId", fdnIds));
  // Kept apart from `changed` until the transaction has succeeded, so the caller is not told of
  // changes that were rolled back.
  GroupIds listed;
  const int32_t result = withTransaction(kOperation, Result::DeleteFailed, [&](SAConnection& db) {
    SACommand remove(db, "delete" + members + " returning GroupID");
    remove.Execute();
    // The delete returns a row for each member removed, so a group that loses three objects comes
    // three times. The set keeps it once and sorts the ids.
    std::set<int32_t> ids;
    while (remove.FetchNext()) ids.insert(remove.Field(1).asLong());
    listed.assign(ids.begin(), ids.end());
    if (beforeCommit) beforeCommit(listed);
    return Result::Ok;
  });
  // Moving the list allocates nothing, so what was committed is told in full.
  if (result == Result::Ok) {
    changed = std::move(listed);
  } else {
    changed.clear();
  }
  return result;
}

}  // namespace Zovoru
