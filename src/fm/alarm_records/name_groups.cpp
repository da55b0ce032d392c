#include "fm/name_groups.h"

#include <optional>

#include "platform/base/memory.h"
#include "platform/base/text.h"
#include "platform/host/audit.h"
#include "src/fm/alarm_records/group_config.h"

namespace Zovoru {
namespace {

using Table = CAlarmNameGroupTableOperator;

constexpr const char* kAddSingle = "addSingleNameGroupAttr";
constexpr const char* kDelSingle = "delSingleNameGroupAttr";
constexpr const char* kUpdateSingle = "updateSingleNameGroupAttr";

constexpr GroupKind kNameGroups{
    .lowestId = 0,
    .maxMembers = 2000,
    .codes = {.nameEmpty = Result::NameGroupNameEmpty,
              .nameTooLong = Result::NameGroupNameTooLong,
              .idInvalid = Result::NameGroupIdInvalid,
              .remarkTooLong = Result::NameGroupRemarkTooLong,
              .tooManyGroups = Result::TooManyNameGroups,
              .tooManyMembers = Result::NameGroupTooLarge,
              .noIds = Result::NoNameGroupIds},
    .manager = "CNameGroupConfigMgr",
    .addOperation = kAddSingle,
    .updateOperation = kUpdateSingle,
    .existenceLookup = "isNameGroupExist",
    .remarkTooLong = "CNameGroupConfigMgr::addNameGroupAttrs groupRemark is too long,Len: %d",
    .groupCount = TraceFormat<1>("CNameGroupConfigMgr::checkGroupCount: current group count %d."),
    .memberCount =
        TraceFormat<1>("CNameGroupConfigMgr::checkObjectCount: alarmNameList.size()==%d."),
    .membersUnreadLevel = TraceLevel::Info,
    .membersUnread = "CNameGroupConfigMgr::checkMapChange >> getAlarmInfoListByID failed,ret: %d.",
    .membersCompared =
        "CNameGroupConfigMgr::checkObjectChange: oldAlarmInfoList.size()=%d, "
        "oldAlarmInfoSet.size()=%d, newAlarmInfoList.size()=%d, newAlarmInfoSet.size()=%d.",
};

}  // namespace

struct CNameGroupConfigMgr::Batch {
  const char* operation;
  const char* singleOperation;
  const char* auditOperation;
  int32_t change;
};

ACE_Thread_Mutex CNameGroupConfigMgr::m_instanceMutex;
Singleton<CNameGroupConfigMgr> CNameGroupConfigMgr::m_instance{m_instanceMutex};

CNameGroupConfigMgr* CNameGroupConfigMgr::instance() {
  return m_instance.get([](CNameGroupConfigMgr& made) { made.m_config->init(); });
}

void CNameGroupConfigMgr::destroy() { m_instance.destroy(); }

CNameGroupConfigMgr::CNameGroupConfigMgr() : m_config(std::make_unique<Config>(kNameGroups)) {}

CNameGroupConfigMgr::~CNameGroupConfigMgr() = default;

int32_t CNameGroupConfigMgr::addSingleNameGroupAttr(const ClientOPInfo_t& client,
                                                    AlarmNameGroupAttr_t& group, int32_t& newId,
                                                    bool notify) {
  return answeringOutOfMemory("CNameGroupConfigMgr::addSingleNameGroupAttr", [&]() -> int32_t {
    MutexGuard guard(m_changeMutex);
    return add(client.UserID, group, newId, notify);
  });
}

int32_t CNameGroupConfigMgr::delSingleNameGroupAttr(const ClientOPInfo_t& /*client*/,
                                                    const AlarmNameGroupAttr_t& group,
                                                    bool notify) {
  return answeringOutOfMemory("CNameGroupConfigMgr::delSingleNameGroupAttr", [&]() -> int32_t {
    MutexGuard guard(m_changeMutex);
    return remove(group.GroupID, notify);
  });
}

int32_t CNameGroupConfigMgr::updateSingleNameGroupAttr(const ClientOPInfo_t& /*client*/,
                                                       const AlarmNameGroupAttr_t& group,
                                                       bool notify) {
  return answeringOutOfMemory("CNameGroupConfigMgr::updateSingleNameGroupAttr", [&]() -> int32_t {
    MutexGuard guard(m_changeMutex);
    return m_config->update(group, notify);
  });
}

int32_t CNameGroupConfigMgr::addNameGroupAttrs(const ClientOPInfo_t& client, Groups& groups) {
  return answeringOutOfMemory("CNameGroupConfigMgr::addNameGroupAttrs", [&]() -> int32_t {
    const Batch batch{"addNameGroupAttrs", kAddSingle, "Add_Name_Group_Attr", GroupChange::Add};
    return runBatch(batch, client, groups, [&](AlarmNameGroupAttr_t& group) {
      return add(client.UserID, group, group.GroupID, /*notify=*/false);
    });
  });
}

int32_t CNameGroupConfigMgr::delNameGroupAttrs(const ClientOPInfo_t& client, const Groups& groups) {
  return answeringOutOfMemory("CNameGroupConfigMgr::delNameGroupAttrs", [&]() -> int32_t {
    const Batch batch{"delNameGroupAttrs", kDelSingle, "Del_Name_Group_Attr", GroupChange::Delete};
    return runBatch(batch, client, groups, [&](const AlarmNameGroupAttr_t& group) {
      return remove(group.GroupID, /*notify=*/false);
    });
  });
}

int32_t CNameGroupConfigMgr::updateNameGroupAttrs(const ClientOPInfo_t& client,
                                                  const Groups& groups) {
  return answeringOutOfMemory("CNameGroupConfigMgr::updateNameGroupAttrs", [&]() -> int32_t {
    const Batch batch{"updateNameGroupAttrs", kUpdateSingle, "Update_Name_Group_Attr",
                      GroupChange::Update};
    return runBatch(batch, client, groups, [&](const AlarmNameGroupAttr_t& group) {
      return m_config->update(group, /*notify=*/false);
    });
  });
}

int32_t CNameGroupConfigMgr::batchDelGroupAttrs(const ClientOPInfo_t& /*client*/,
                                                const GroupIds& ids, uint32_t& deleted) {
  return answeringOutOfMemory("CNameGroupConfigMgr::batchDelGroupAttrs", [&]() -> int32_t {
    MutexGuard guard(m_changeMutex);
    deleted = 0;
    int32_t result = m_config->checkIdsToDelete(ids);
    if (result != Result::Ok) return result;
    const CNameGroupConfigEvent event = m_config->notice(GroupChange::BatchDelete, ids);
    result = Table::batchDelGroupAttrs(ids, deleted);
    if (result == Result::Ok)
      m_config->announce("batchDelGroupAttrs", GroupChange::BatchDelete, event);
    return result;
  });
}

int32_t CNameGroupConfigMgr::getAllAlarmNameGroups(
    std::map<int32_t, AlarmNameGroupAttr_t>& groups) const {
  return Table::getAllAlarmNameGroups(groups);
}

int32_t CNameGroupConfigMgr::add(int32_t owner, AlarmNameGroupAttr_t& group, int32_t& newId,
                                 bool notify) {
  int32_t result = m_config->takeId(group, newId);
  if (result == Result::Ok) result = m_config->checkNewGroup(group);
  if (result != Result::Ok) return result;
  group.Owner = owner;
  std::optional<CNameGroupConfigEvent> event;
  if (notify) event = m_config->notice(GroupChange::Add, {newId});
  result = Table::addGroupConfig(group);
  if (result == Result::Ok && event) m_config->announce(kAddSingle, GroupChange::Add, *event);
  return result;
}

int32_t CNameGroupConfigMgr::remove(int32_t id, bool notify) {
  int32_t result = m_config->checkId(kDelSingle, id);
  if (result != Result::Ok) return result;
  std::optional<CNameGroupConfigEvent> event;
  if (notify) event = m_config->notice(GroupChange::Delete, {id});
  result = Table::delGroupConfig(id);
  if (result == Result::Ok && event) m_config->announce(kDelSingle, GroupChange::Delete, *event);
  return result;
}

template <class List, class Change>
int32_t CNameGroupConfigMgr::runBatch(const Batch& batch, const ClientOPInfo_t& client,
                                      List& groups, Change change) {
  if (groups.empty()) return Result::Ok;
  MutexGuard guard(m_changeMutex);
  GroupIds done;
  FailedIds failures;
  for (auto& group : groups) {
    if (const int32_t result = change(group); result == Result::Ok) {
      done.push_back(group.GroupID);
    } else {
      traceError("CNameGroupConfigMgr::%s: %s failed", batch.operation, batch.singleOperation);
      addFailedId(failures, group.GroupID, result);
    }
  }
  const int32_t result = batchResult(failures, groups.size());
  tagFMAuditInfo audit(static_cast<uint32_t>(groups.size()), AuditName::RuleId,
                       changeNumber2Wstring(groups.front().GroupID),
                       makeAuditInfo(client.Token, batch.auditOperation));
  audit.setResult(result, countFailedIds(failures));
  if (!done.empty()) m_config->announce(batch.operation, batch.change, done);
  return result;
}

}  // namespace Zovoru
