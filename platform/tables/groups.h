// The tables of alarm name groups and of object groups. The operators hold no state and are safe
// from any thread. Each call takes a connection of its own, and stores all of its change or
// nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>

#include "platform/alarm/alarm_info.h"
#include "platform/base/export.h"

namespace Zovoru {

// A group's mask is the sum of the parts that an update changes. It is not stored.
namespace GroupPart {
inline constexpr int32_t Name = 1;
inline constexpr int32_t Remark = 2;
inline constexpr int32_t Members = 4;
inline constexpr int32_t All = Name | Remark | Members;
}  // namespace GroupPart

// Both records are exported, or the operators that are instantiated for them would not be.

struct ZOVORU_PLATFORM_API AlarmNameGroupAttr_t {
  int32_t GroupID = 0;
  int32_t Owner = 0;      // The user id of the creator.
  int32_t GroupType = 0;  // The client's own. It stays as it was when the group was added.
  int32_t Mask = 0;
  std::string Name{};
  std::string Remark{};
  std::list<AlarmInfo_t> Members{};

  bool operator==(const AlarmNameGroupAttr_t&) const = default;
};

struct ZOVORU_PLATFORM_API ObjectGroupAttr_t {
  int32_t GroupID = 0;
  int32_t Owner = 0;  // The user id of the creator.
  int32_t Mask = 0;
  std::list<int32_t> Members{};  // The ids that CFdnManager gives the objects.
  std::string Name{};
  std::string Remark{};

  bool operator==(const ObjectGroupAttr_t&) const = default;
};

using GroupIds = std::list<int32_t>;

// What both kinds of group have in common. Members are read back in the order given.
template <class Group>
class ZOVORU_PLATFORM_API GroupTableOperator {
 public:
  using Members = decltype(Group::Members);

  // 0 when there is no group.
  [[nodiscard]] static int32_t getMaxRuleID(int32_t& id);
  [[nodiscard]] static int32_t getGroupCount(int32_t& count);
  [[nodiscard]] static int32_t isGroupExist(int32_t id, bool& exists);
  [[nodiscard]] static int32_t getMembersByID(int32_t id, Members& members);

  [[nodiscard]] static int32_t addGroupConfig(const Group& group);
  // Writes the parts that the mask names. The caller has made sure that the group exists.
  [[nodiscard]] static int32_t updateGroupConfig(const Group& group);
  // NothingToDelete when there is no such group.
  [[nodiscard]] static int32_t delGroupConfig(int32_t id);
  // Passes over ids that name no group.
  [[nodiscard]] static int32_t batchDelGroupAttrs(const GroupIds& ids, uint32_t& deleted);
};

// The reads of these two replace the map, and leave it empty when they fail.

class ZOVORU_PLATFORM_API CAlarmNameGroupTableOperator
    : public GroupTableOperator<AlarmNameGroupAttr_t> {
 public:
  [[nodiscard]] static int32_t getAllAlarmNameGroups(
      std::map<int32_t, AlarmNameGroupAttr_t>& groups);
};

class ZOVORU_PLATFORM_API CObjGroupTableOperator : public GroupTableOperator<ObjectGroupAttr_t> {
 public:
  // Passes over ids that name no group.
  [[nodiscard]] static int32_t queryObjGroups(const GroupIds& ids,
                                              std::map<int32_t, ObjectGroupAttr_t>& groups);

  // Takes the objects out of every group, and lists the groups that changed in ascending order.
  // `beforeCommit` is called in the transaction with that list, so that what the caller makes of
  // it is made while a failure still leaves the tables as they were.
  [[nodiscard]] static int32_t delByNE(
      const std::set<int32_t>& fdnIds, GroupIds& changed,
      const std::function<void(const GroupIds& changed)>& beforeCommit = {});
};

}  // namespace Zovoru
