// When each NE's alarms are synchronised without anybody asking: every so many days, at service
// start, and when its connection recovers. One more entry stands for the whole network and comes
// from the settings. The host writes the rows of single NEs, with the stored form of the OID (see
// toStoredName); they are read once, at first use. The operations take OIDs and FDNs in either
// form. delMO and needInteruptSyn, which the host calls with the inventory's names, take a name
// that holds U+FFFF and reads as the stored form of another as the inventory's own first, and as
// the other when that reading finds no entry (see readingsOfName).
//
// Safe from any thread.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "fm/export.h"
#include "platform/alarm/name_value.h"
#include "platform/base/singleton.h"
#include "platform/base/text.h"
#include "platform/host/client.h"

namespace Zovoru {

struct CNEAutoSynAttr_t {
  bool IsAllNetwork = false;
  std::string NeOid{};   // Empty for the whole network.
  int32_t SynCycle = 0;  // In days. 0 or less means no timed synchronisation.
  bool IsStartSyn = false;
  bool IsRecoverSyn = false;
  int32_t LastSynTime = 0;  // Of the last timed synchronisation. Never stored.

  bool operator==(const CNEAutoSynAttr_t&) const = default;
};

using NEAutoSynAttrList = std::list<CNEAutoSynAttr_t>;

// Replaces the whole-network row of the table, which a manager that exists does not notice. After a
// failure the old row may be gone.
[[nodiscard]] ZOVORU_FM_API int32_t SetAllNEAutoSynAttr(bool start, bool recover, int32_t period);

class CNEAutoSynAttrMgrImpl;

class ZOVORU_FM_API CNEAutoSynAttrMgr {
 public:
  // The first call rewrites the whole-network row from the settings and reads the table.
  static CNEAutoSynAttrMgr* instance();
  static void destroy();

  // Each of these replaces the list. If the table could not be read, they give Fail with the
  // entries that there are. Each operation reads a table that could not be read again first, as a
  // restart would, with the whole-network row written anew.

  // All entries by OID, or the whole-network entry alone when it has all three kinds switched on.
  int32_t getNEAutoSynAttrs(NEAutoSynAttrList& entries) const;
  // All entries by OID.
  int32_t getNEAutoSynAttrs(const ClientOPInfo_t& client, NEAutoSynAttrList& entries) const;
  // The entries of those OIDs that have one, in the order asked.
  int32_t getNEAutoSynAttrs(const ClientOPInfo_t& client, const StringList& oids,
                            NEAutoSynAttrList& entries) const;

  // For an NE whose connection has recovered: Ok, or SynchronisationNotNeeded. Fail takes the
  // place of the latter if the table could not be read.
  [[nodiscard]] int32_t needInteruptSyn(const std::string& oid) const;

  // These two change memory only.
  void setNEAutoSynTime(const std::string& oid, int32_t time);
  // Takes the whole network's flags "ne_startsvc_syn" and "ne_recover_syn". One that is absent is
  // switched off. Always Ok.
  int32_t setNESynAttr(const NameValueList& values);

  // Removes the entries of the object and of those below it. An entry whose OID is no FDN lies by
  // the FDN that the inventory gives for it now or gave when the table was read, or that its
  // current alarms name, so an NE that the inventory has forgotten first still loses its entry.
  // When their rows cannot be deleted it gives the failure and keeps them, as a restart would find
  // them.
  int32_t delMO(const std::string& fdn);

 private:
  friend class Singleton<CNEAutoSynAttrMgr>;
  CNEAutoSynAttrMgr();
  ~CNEAutoSynAttrMgr();

  int32_t init() const;
  void loadIfNeeded() const;

  static ACE_Thread_Mutex m_lock;
  static Singleton<CNEAutoSynAttrMgr> _instance;

  const std::unique_ptr<CNEAutoSynAttrMgrImpl> m_impl;
  mutable ACE_Thread_Mutex m_loadMutex;  // Lets one thread at a time load after a failure.
};

}  // namespace Zovoru
