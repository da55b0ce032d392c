// The named sets of managed objects by which operators select alarms: at most 100, each with at
// most 5,000 members. They live in the database alone, and changes go out as CObjGroupConfigEvent.
// An add or a delete that passes the checks is announced even when the table refuses it, so an
// event tells its receiver to read the groups again, not what it will find.
//
// Safe from any thread. Changes run one at a time, each with its event. A receiver may read the
// groups while it handles one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "fm/export.h"
#include "platform/base/singleton.h"
#include "platform/host/client.h"
#include "platform/tables/groups.h"

namespace Zovoru {

class CObjGroupConfigEvent;
template <class Group, class Event>
class GroupConfig;

class ZOVORU_FM_API CObjGroupConfigMgr {
 public:
  static CObjGroupConfigMgr* instance();
  static void destroy();

  // Sets the group's id and owner.
  [[nodiscard]] int32_t addObjectGroupAttrs(const ClientOPInfo_t& client, ObjectGroupAttr_t& group,
                                            int32_t& newId);
  [[nodiscard]] int32_t delObjectGroupAttrs(const ClientOPInfo_t& client,
                                            const ObjectGroupAttr_t& group);
  // Changes the parts that the group's mask names.
  [[nodiscard]] int32_t updateObjectGroupAttrs(const ClientOPInfo_t& client,
                                               const ObjectGroupAttr_t& group);

  // For these two, unknown ids are no failure.
  [[nodiscard]] int32_t queryObjectGroupAttrs(const ClientOPInfo_t& client, const GroupIds& ids,
                                              std::map<int32_t, ObjectGroupAttr_t>& groups) const;
  [[nodiscard]] int32_t batchDelGroupAttrs(const ClientOPInfo_t& client, const GroupIds& ids,
                                           uint32_t& deleted);

  // Takes deleted objects out of every group. A group that is left empty stays.
  [[nodiscard]] int32_t delMO(const std::set<int32_t>& fdnIds);

 private:
  using Config = GroupConfig<ObjectGroupAttr_t, CObjGroupConfigEvent>;

  friend class Singleton<CObjGroupConfigMgr>;
  CObjGroupConfigMgr();
  ~CObjGroupConfigMgr();

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CObjGroupConfigMgr> m_instance;

  ACE_Thread_Mutex m_changeMutex;          // Taken before a connection.
  const std::unique_ptr<Config> m_config;  // Guarded by m_changeMutex.
};

}  // namespace Zovoru
