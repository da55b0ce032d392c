/*
 * Adds, changes, deletes and lists object groups through two helpers: the shared group
 * configuration in m_config, which checks input, hands out ids and makes and announces notices,
 * and the table operator, which does the database work. A change first takes m_changeMutex, so
 * that its checks, its write and its announcement do not interleave with those of another change.
 * Where a method writes through the table operator itself, it makes the notice before the write
 * and announces it afterwards. The operations on groups run inside answeringOutOfMemory, which is
 * given the name of the operation.
 */
#include "fm/object_groups.h"

#include <optional>

#include "platform/base/memory.h"
#include "src/fm/alarm_records/group_config.h"

namespace Zovoru {
namespace {

using Table = CObjGroupTableOperator;

// Fits the shared configuration to object groups. The message texts are format strings, so their
// placeholders must keep matching the arguments passed with them; membersCompared, for instance,
// takes four numbers.
constexpr GroupKind kObjectGroups{
    .lowestId = 1,
    .maxMembers = 5000,
    .codes = {.nameEmpty = Result::ObjectGroupNameEmpty,
              .nameTooLong = Result::ObjectGroupNameTooLong,
              .idInvalid = Result::ObjectGroupIdInvalid,
              .remarkTooLong = Result::ObjectGroupRemarkTooLong,
              .tooManyGroups = Result::TooManyObjectGroups,
              .tooManyMembers = Result::ObjectGroupTooLarge,
              .noIds = Result::NoObjectGroupIds},
    .manager = "CObjGroupConfigMgr",
    .addOperation = "addObjectGroupAttrs",
    .updateOperation = "updateObjectGroupAttrs",
    .existenceLookup = "isObjGroupExist",
    .remarkTooLong = "CObjGroupConfigMgr::addObjectGroupAttrs groupRemark is too long,Len: %d",
    .membersUnreadLevel = TraceLevel::Error,
    .membersUnread =
        "CObjGroupConfigMgr::checkObjectChange >> CObjGroupTableOperator::getFDNListByGroupId "
        "failed,ret: %d",
    .membersCompared =
        "CObjGroupConfigMgr::checkObjectChange: oldObjectList.size()=%d, oldObjectList.size()=%d, "
        "newObjectList.size()=%d, newObjectList.size()=%d.",
};

}  // namespace

// Must stay defined before m_instance, which is constructed from it: statics of one source file
// are initialised in the order of their definitions.
ACE_Thread_Mutex CObjGroupConfigMgr::m_instanceMutex;
Singleton<CObjGroupConfigMgr> CObjGroupConfigMgr::m_instance{m_instanceMutex};

// The constructor only builds the configuration. Its init() runs through the callback given to
// get().
CObjGroupConfigMgr* CObjGroupConfigMgr::instance() {
  return m_instance.get([](CObjGroupConfigMgr& made) { made.m_config->init(); });
}

void CObjGroupConfigMgr::destroy() { m_instance.destroy(); }

CObjGroupConfigMgr::CObjGroupConfigMgr() : m_config(std::make_unique<Config>(kObjectGroups)) {}

// Defaulted here, where Config is a complete type, as the unique_ptr needs in order to delete it.
CObjGroupConfigMgr::~CObjGroupConfigMgr() = default;

int32_t CObjGroupConfigMgr::addObjectGroupAttrs(const ClientOPInfo_t& client,
                                                ObjectGroupAttr_t& group, int32_t& newId) {
  return answeringOutOfMemory("CObjGroupConfigMgr::addObjectGroupAttrs", [&]() -> int32_t {
    MutexGuard guard(m_changeMutex);
    int32_t result = m_config->checkNewGroup(group);
    // An id is taken only for a group that passed the checks, so a refused group uses none up.
    if (result == Result::Ok) result = m_config->takeId(group, newId);
    if (result != Result::Ok) return result;
    // The owner is the calling client, whatever the caller had put into the group. A negative user
    // id is refused before the table is written.
    group.Owner = client.UserID;
    if (group.Owner < 0) {
      traceError("CObjGroupConfigMgr::addObjectGroupAttrs owner invalid, owner: %d!", group.Owner);
      return Result::InvalidInput;
    }
    const CObjGroupConfigEvent event = m_config->notice(GroupChange::Add, {newId});
    result = Table::addGroupConfig(group);
    m_config->announce(kObjectGroups.addOperation, GroupChange::Add, event);
    return result;
  });
}

int32_t CObjGroupConfigMgr::delObjectGroupAttrs(const ClientOPInfo_t& /*client*/,
                                                const ObjectGroupAttr_t& group) {
  return answeringOutOfMemory("CObjGroupConfigMgr::delObjectGroupAttrs", [&]() -> int32_t {
    constexpr const char* kOperation = "delObjectGroupAttrs";
    MutexGuard guard(m_changeMutex);
    int32_t result = m_config->checkId(kOperation, group.GroupID);
    if (result != Result::Ok) return result;
    const CObjGroupConfigEvent event = m_config->notice(GroupChange::Delete, {group.GroupID});
    result = Table::delGroupConfig(group.GroupID);
    m_config->announce(kOperation, GroupChange::Delete, event);
    return result;
  });
}

int32_t CObjGroupConfigMgr::updateObjectGroupAttrs(const ClientOPInfo_t& /*client*/,
                                                   const ObjectGroupAttr_t& group) {
  return answeringOutOfMemory("CObjGroupConfigMgr::updateObjectGroupAttrs", [&]() -> int32_t {
    MutexGuard guard(m_changeMutex);
    // Unlike add and delete, this method calls neither the table nor announce() itself, but hands
    // over the whole change while holding the lock.
    return m_config->update(group, /*notify=*/true);
  });
}

// Takes no lock, so it can run beside a change.
int32_t CObjGroupConfigMgr::queryObjectGroupAttrs(
    const ClientOPInfo_t& /*client*/, const GroupIds& ids,
    std::map<int32_t, ObjectGroupAttr_t>& groups) const {
  return answeringOutOfMemory("CObjGroupConfigMgr::queryObjectGroupAttrs",
                              [&] { return Table::queryObjGroups(ids, groups); });
}

int32_t CObjGroupConfigMgr::batchDelGroupAttrs(const ClientOPInfo_t& /*client*/,
                                               const GroupIds& ids, uint32_t& deleted) {
  return answeringOutOfMemory("CObjGroupConfigMgr::batchDelGroupAttrs", [&]() -> int32_t {
    MutexGuard guard(m_changeMutex);
    // Zeroed before the checks, so that a refused list reports 0 and not the caller's old value.
    deleted = 0;
    int32_t result = m_config->checkIdsToDelete(ids);
    if (result != Result::Ok) return result;
    const CObjGroupConfigEvent event = m_config->notice(GroupChange::BatchDelete, ids);
    result = Table::batchDelGroupAttrs(ids, deleted);
    m_config->announce("batchDelGroupAttrs", GroupChange::BatchDelete, event);
    return result;
  });
}

int32_t CObjGroupConfigMgr::delMO(const std::set<int32_t>& fdnIds) {
  return answeringOutOfMemory("CObjGroupConfigMgr::delMO", [&]() -> int32_t {
    MutexGuard guard(m_changeMutex);
    GroupIds changed;
    // Stays empty unless the callback below receives group ids, and then nothing is announced.
    std::optional<CObjGroupConfigEvent> event;
    const int32_t result = Table::delByNE(fdnIds, changed, [&](const GroupIds& ids) {
      // Forgets the notice of an earlier call, so that the one announced matches the latest ids.
      event.reset();
      if (!ids.empty()) event = m_config->notice(GroupChange::Update, ids);
    });
    traceInfo("CObjGroupConfigMgr::delMO>>iFDNIdSet.size(%ld)lstGroupIds.size(%ld)", fdnIds.size(),
              changed.size());
    if (result == Result::Ok && event) m_config->announce("delMO", GroupChange::Update, *event);
    return result;
  });
}

}  // namespace Zovoru
