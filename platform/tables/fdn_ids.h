// The numbers that stand for FDNs in statistics and object groups. An FDN keeps its id for good.
// Safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/base/export.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class SAConnection;

class ZOVORU_PLATFORM_API CFdnManager {
 public:
  static CFdnManager* instance();

  // Gives the FDN an id if it has none yet. Takes the FDN as the inventory gives it or in its
  // stored form (see toStoredName), and ids are those of the stored form.
  [[nodiscard]] int32_t GetFdnId(const std::string& fdn, int32_t& id) const;

  // Does the same for each key of the map, inside the caller's transaction. Throws SAException.
  static void assignIds(SAConnection& db, std::map<std::string, int32_t>& ids);

  // Reads the ids that were given out since the last call.
  [[nodiscard]] int32_t refresh();

  // The FDN of an id as of the last refresh, or the empty text.
  std::string GetStrFdn(int32_t id) const;

 private:
  friend class Singleton<CFdnManager>;
  CFdnManager() = default;

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CFdnManager> m_instance;

  mutable RW_Lock m_lock;
  std::unordered_map<int32_t, std::string> m_fdns;  // Guarded by m_lock.
  int32_t m_highestId = 0;                          // Guarded by m_lock.
};

}  // namespace Zovoru
