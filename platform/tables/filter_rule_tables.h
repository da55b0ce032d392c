// What shield rules and northbound filter rules share in the database: their tables, the work table
// and the counter of their ids. Each function takes a connection of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/export.h"
#include "platform/base/singleton.h"

namespace Zovoru {

inline constexpr const char* kFilterRuleTable = "tbl_alarm_shield_rule";
inline constexpr const char* kNESourceTable = "tbl_alarm_shield_id";
// Every connection sees the same work table, so a write fills and empties it inside its
// transaction.
inline constexpr const char* kNESourceWorkTable = "t_shield_id_tmp";

inline constexpr int32_t kNoFilterRuleId = 0;

// Safe from any thread.
class ZOVORU_PLATFORM_API FMIdMgr {
 public:
  static FMIdMgr* instance();

  // An id above all that are stored or were given out since the start. kNoFilterRuleId while the
  // stored ids cannot be read, or when no higher one exists.
  int32_t getFiltRuleID();

 private:
  friend class Singleton<FMIdMgr>;
  FMIdMgr() = default;

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<FMIdMgr> m_instance;

  ACE_Thread_Mutex m_mutex;
  std::optional<int32_t> m_lastId;  // None until the tables are read. Guarded by m_mutex.
};

}  // namespace Zovoru
