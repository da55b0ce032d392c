#include "src/fm/alarm_records/group_config.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <set>

#include "platform/host/events.h"

namespace Zovoru {
namespace {

constexpr size_t kMaxNameBytes = 300;
constexpr size_t kMaxRemarkBytes = 600;
constexpr int32_t kMaxGroups = 100;

CORBA::Any toAny(const GroupIds& ids) {
  LGSeq sequence;
  sequence.length(static_cast<CORBA::ULong>(ids.size()));
  CORBA::ULong position = 0;
  for (const int32_t id : ids) sequence[position++] = id;
  CORBA::Any value;
  value <<= sequence;
  return value;
}

}  // namespace

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::init() {
  int32_t highest = 0;
  const int32_t result = Table::getMaxRuleID(highest);
  if (result == Result::Ok) m_lastGroupId = std::max(highest, 0);
  return result;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::takeId(Group& group, int32_t& newId) {
  const int32_t result = m_lastGroupId ? Result::Ok : init();
  if (m_lastGroupId) group.GroupID = newId = ++*m_lastGroupId;
  return result;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkNewGroup(const Group& group) const {
  const auto traced = [&](const char* check, int32_t result) {
    if (result == Result::Ok) return result;
    traceError("%s::%s %s failed.Rtn: %d!", m_kind.manager, m_kind.addOperation, check, result);
    return result;
  };
  int32_t result =
      traced("checkGroupNameAndRemarkLen", checkGroupNameAndRemarkLen(group, GroupPart::All));
  if (result == Result::Ok) result = traced("checkGroupCount", checkGroupCount());
  if (result == Result::Ok) result = traced("checkObjectCount", checkObjectCount(group.Members));
  return result;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkId(const char* operation, int32_t id) const {
  if (id >= m_kind.lowestId) return Result::Ok;
  traceError("%s::%s group id invalid,id: %d", m_kind.manager, operation, id);
  return m_kind.codes.idInvalid;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkIdsToDelete(const GroupIds& ids) const {
  if (ids.empty()) {
    traceError("%s::batchDelGroupAttrs lstIDs is empty()", m_kind.manager);
    return m_kind.codes.noIds;
  }
  traceInfo("%s::batchDelGroupAttrs groupIdsize: %d", m_kind.manager, ids.size());
  return Result::Ok;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::update(const Group& group, bool notify) {
  int32_t result = checkUpdateRequest(group);
  if (result == Result::Ok) result = checkGroupNameAndRemarkLen(group, group.Mask);
  if (result != Result::Ok) return result;
  if (group.Mask == GroupPart::Members && !checkObjectChange(group.GroupID, group.Members)) {
    return Result::Ok;
  }
  if (group.Mask & GroupPart::Members) result = checkObjectCount(group.Members);
  if (result != Result::Ok) return result;
  std::optional<Event> event;
  if (notify) event = notice(GroupChange::Update, {group.GroupID});
  result = Table::updateGroupConfig(group);
  if (result == Result::Ok && event) announce(m_kind.updateOperation, GroupChange::Update, *event);
  return result;
}

template <class Group, class Event>
void GroupConfig<Group, Event>::announce(const char* operation, int32_t change,
                                         const GroupIds& ids) {
  announce(operation, change, notice(change, ids));
}

template <class Group, class Event>
Event GroupConfig<Group, Event>::notice(int32_t change, const GroupIds& ids) const {
  Event event;
  event.setHeader(Event::kPartition, Event::kSourceClass, Event::kEventType);
  event.setOperateType(change);
  event.setGroupIDSeq(toAny(ids));
  event.setSynchNo(m_synchNo + 1);
  return event;
}

// The changes of a manager are made one at a time, so the event carries the next number.
template <class Group, class Event>
void GroupConfig<Group, Event>::announce(const char* operation, int32_t change,
                                         const Event& event) noexcept {
  ++m_synchNo;
  if (sendNotifyEvent(change, event) == Result::Ok) return;
  traceError("%s::%s sendNotifyEvent failed", m_kind.manager, operation);
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkGroupNameLen(const std::string& name) const {
  if (name.empty()) {
    traceError("%s::checkGroupNameLen groupName is empty!", m_kind.manager);
    return m_kind.codes.nameEmpty;
  }
  if (name.size() <= kMaxNameBytes) return Result::Ok;
  traceError("%s::checkGroupNameLen groupName is too long,Len: %d", m_kind.manager, name.size());
  return m_kind.codes.nameTooLong;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkGroupRemarkLen(const std::string& remark) const {
  if (remark.size() <= kMaxRemarkBytes) return Result::Ok;
  traceError(m_kind.remarkTooLong, remark.size());
  return m_kind.codes.remarkTooLong;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkGroupNameAndRemarkLen(const Group& group,
                                                              int32_t parts) const {
  const int32_t result = parts & GroupPart::Name ? checkGroupNameLen(group.Name) : Result::Ok;
  if (result != Result::Ok) return result;
  return parts & GroupPart::Remark ? checkGroupRemarkLen(group.Remark) : Result::Ok;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkGroupCount() const {
  int32_t count = 0;
  const int32_t result = Table::getGroupCount(count);
  if (m_kind.groupCount) traceInfo(*m_kind.groupCount, count);
  if (result != Result::Ok) {
    traceError("%s::checkGroupCount getObjGroupCount failed, Rtn: %d", m_kind.manager, result);
    return result;
  }
  if (count < kMaxGroups) return Result::Ok;
  traceError("%s::checkGroupCount group count limited，curCount: %d", m_kind.manager, count);
  return m_kind.codes.tooManyGroups;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkObjectCount(const Members& members) const {
  const size_t count = members.size();
  if (m_kind.memberCount) traceInfo(*m_kind.memberCount, count);
  if (count <= m_kind.maxMembers) return Result::Ok;
  traceError("%s::checkObjectCount object count limited,curCount: %d", m_kind.manager, count);
  return m_kind.codes.tooManyMembers;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::checkUpdateRequest(const Group& group) const {
  const char* manager = m_kind.manager;
  const char* operation = m_kind.updateOperation;
  if (const int32_t result = checkId(operation, group.GroupID); result != Result::Ok) return result;
  traceInfo("%s::%s GroupID: %d, mask: %d, fdnsize: %d", manager, operation, group.GroupID,
            group.Mask, group.Members.size());
  bool exists = false;
  if (Table::isGroupExist(group.GroupID, exists) != Result::Ok) {
    traceError("%s::%s call %s failed !", manager, operation, m_kind.existenceLookup);
    return Result::Fail;
  }
  if (!exists) {
    traceError("%s::%s group not exist, group name : %s", manager, operation, group.Name);
    return Result::NothingToUpdate;
  }
  if (group.Mask > 0 && group.Mask <= GroupPart::All) return Result::Ok;
  traceError("%s::%s mask invalid,mask: %d", manager, operation, group.Mask);
  return Result::Fail;
}

template <class Group, class Event>
bool GroupConfig<Group, Event>::checkObjectChange(int32_t id, const Members& members) const {
  Members stored;
  if (const int32_t result = Table::getMembersByID(id, stored); result != Result::Ok) {
    trace(m_kind.membersUnreadLevel, m_kind.membersUnread, result);
    return true;
  }
  const std::set before(stored.begin(), stored.end());
  const std::set after(members.begin(), members.end());
  traceInfo(m_kind.membersCompared, stored.size(), before.size(), members.size(), after.size());
  return before != after;
}

template <class Group, class Event>
int32_t GroupConfig<Group, Event>::sendNotifyEvent(int32_t change, const Event& event) noexcept {
  const std::string& caller = m_caller;
  int32_t result = Result::Fail;
  try {
    result = CCommonEventSender::instance()->sendEMEvent(m_supplierProxy, event, caller.c_str());
  } catch (const std::exception& error) {
    traceError("%s doPushEvent failed: %s", caller, error.what());
  }
  if (result != Result::Ok) {
    traceError("%s doPushEvent failed, lRet:%d,", caller, result);
    return Result::Fail;
  }
  traceInfo("%s: operatorType: %d", caller, change);
  return Result::Ok;
}

template class GroupConfig<AlarmNameGroupAttr_t, CNameGroupConfigEvent>;
template class GroupConfig<ObjectGroupAttr_t, CObjGroupConfigEvent>;

}  // namespace Zovoru
