// The named sets of alarm kinds by which operators select alarms: at most 100, each with at most
// 2,000 members. They live in the database alone, and changes go out as CNameGroupConfigEvent.
//
// Safe from any thread. Changes run one at a time, each with its event. A receiver may read the
// groups while it handles one.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "fm/export.h"
#include "platform/base/singleton.h"
#include "platform/host/client.h"
#include "platform/tables/groups.h"

namespace Zovoru {

class CNameGroupConfigEvent;
template <class Group, class Event>
class GroupConfig;

class ZOVORU_FM_API CNameGroupConfigMgr {
 public:
  using Groups = std::list<AlarmNameGroupAttr_t>;

  static CNameGroupConfigMgr* instance();
  static void destroy();

  // One group, whose change is announced if it succeeds and `notify` is set.

  // Sets the group's id and owner. A group that the checks refuse has used its id up.
  [[nodiscard]] int32_t addSingleNameGroupAttr(const ClientOPInfo_t& client,
                                               AlarmNameGroupAttr_t& group, int32_t& newId,
                                               bool notify);
  [[nodiscard]] int32_t delSingleNameGroupAttr(const ClientOPInfo_t& client,
                                               const AlarmNameGroupAttr_t& group, bool notify);
  // Changes the parts that the group's mask names.
  [[nodiscard]] int32_t updateSingleNameGroupAttr(const ClientOPInfo_t& client,
                                                  const AlarmNameGroupAttr_t& group, bool notify);

  // These go on past a group that fails and give the batch result. They send one event for the
  // groups that were done, and write one audit record unless the list is empty.
  [[nodiscard]] int32_t addNameGroupAttrs(const ClientOPInfo_t& client, Groups& groups);
  [[nodiscard]] int32_t delNameGroupAttrs(const ClientOPInfo_t& client, const Groups& groups);
  [[nodiscard]] int32_t updateNameGroupAttrs(const ClientOPInfo_t& client, const Groups& groups);

  // Deletes all of the groups or none, without an audit record. Unknown ids are no failure.
  [[nodiscard]] int32_t batchDelGroupAttrs(const ClientOPInfo_t& client, const GroupIds& ids,
                                           uint32_t& deleted);

  [[nodiscard]] int32_t getAllAlarmNameGroups(
      std::map<int32_t, AlarmNameGroupAttr_t>& groups) const;

 private:
  using Config = GroupConfig<AlarmNameGroupAttr_t, CNameGroupConfigEvent>;
  struct Batch;

  friend class Singleton<CNameGroupConfigMgr>;
  CNameGroupConfigMgr();
  virtual ~CNameGroupConfigMgr();

  // These need m_changeMutex.
  [[nodiscard]] int32_t add(int32_t owner, AlarmNameGroupAttr_t& group, int32_t& newId,
                            bool notify);
  [[nodiscard]] int32_t remove(int32_t id, bool notify);

  // Takes m_changeMutex.
  template <class List, class Change>
  [[nodiscard]] int32_t runBatch(const Batch& batch, const ClientOPInfo_t& client, List& groups,
                                 Change change);

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CNameGroupConfigMgr> m_instance;

  ACE_Thread_Mutex m_changeMutex;          // Taken before a connection.
  const std::unique_ptr<Config> m_config;  // Guarded by m_changeMutex.
};

}  // namespace Zovoru
