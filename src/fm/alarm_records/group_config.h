// What the two group managers have in common: the ids, the checks, the update and the events.
// It takes no lock: its manager calls it under its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fm/group_events.h"
#include "platform/base/trace.h"
#include "platform/tables/groups.h"

namespace Zovoru {

// What tells one kind of group from the other.
struct GroupKind {
  int32_t lowestId;
  size_t maxMembers;

  struct {
    int32_t nameEmpty;
    int32_t nameTooLong;
    int32_t idInvalid;
    int32_t remarkTooLong;
    int32_t tooManyGroups;
    int32_t tooManyMembers;
    int32_t noIds;
  } codes;

  // The names that traces carry.
  const char* manager;
  const char* addOperation;
  const char* updateOperation;
  const char* existenceLookup;

  // The traces that differ in more than a name.
  TraceFormat<1> remarkTooLong;
  std::optional<TraceFormat<1>> groupCount{};
  std::optional<TraceFormat<1>> memberCount{};
  TraceLevel membersUnreadLevel;
  TraceFormat<1> membersUnread;
  TraceFormat<4> membersCompared;
};

template <class Group, class Event>
class GroupConfig {
 public:
  explicit GroupConfig(const GroupKind& kind)
      : m_kind(kind), m_caller(std::string(kind.manager) + "::sendNotifyEvent") {}

  // Reads the highest stored id. After a failure takeId tries again.
  int32_t init();

  // Writes the next id into the group and into `newId`.
  [[nodiscard]] int32_t takeId(Group& group, int32_t& newId);

  [[nodiscard]] int32_t checkNewGroup(const Group& group) const;
  [[nodiscard]] int32_t checkId(const char* operation, int32_t id) const;
  [[nodiscard]] int32_t checkIdsToDelete(const GroupIds& ids) const;

  // Checks and writes the parts that the mask names, and with `notify` announces a change.
  [[nodiscard]] int32_t update(const Group& group, bool notify);

  // An event that does not arrive is traced under the operation's name.
  void announce(const char* operation, int32_t change, const GroupIds& ids);
  // The event of a change made before its commit, so that announcing it after the commit
  // allocates nothing of ours and cannot fail the change.
  [[nodiscard]] Event notice(int32_t change, const GroupIds& ids) const;
  void announce(const char* operation, int32_t change, const Event& event) noexcept;

 private:
  using Table = GroupTableOperator<Group>;
  using Members = typename Table::Members;

  [[nodiscard]] int32_t checkGroupNameLen(const std::string& name) const;
  [[nodiscard]] int32_t checkGroupRemarkLen(const std::string& remark) const;
  [[nodiscard]] int32_t checkGroupNameAndRemarkLen(const Group& group, int32_t parts) const;
  [[nodiscard]] int32_t checkGroupCount() const;
  [[nodiscard]] int32_t checkObjectCount(const Members& members) const;
  [[nodiscard]] int32_t checkUpdateRequest(const Group& group) const;
  // Whether the members differ from the stored ones in more than order and repetition.
  bool checkObjectChange(int32_t id, const Members& members) const;

  [[nodiscard]] int32_t sendNotifyEvent(int32_t change, const Event& event) noexcept;

  const GroupKind& m_kind;
  const std::string m_caller;
  Rodora::EventSupplierProxy m_supplierProxy;
  std::optional<int32_t> m_lastGroupId;  // Nothing until the table has been read.
  int32_t m_synchNo = 0;
};

}  // namespace Zovoru
