// The entries behind CNEAutoSynAttrMgr, whose header describes the operations.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>

#include "fm/ne_synchronisation_attributes.h"
#include "platform/sql/held_tables.h"

namespace Zovoru {

class CNEAutoSynAttrMgrImpl {
 public:
  // Reads the table, and asks the inventory for the FDNs of its OIDs. After a failure the rows read
  // before it are added to the entries, and it may be called again: a table read whole replaces the
  // entries, which keep their stamps.
  [[nodiscard]] int32_t init();
  bool isLoaded() const { return m_loaded; }
  bool inDoubt() const { return m_tables.inDoubt(); }
  // Reads the table again when the entries may differ from it.
  [[nodiscard]] int32_t inLine() {
    return m_tables.inLine([this] { return init(); });
  }

  int32_t getNEAutoSynAttrs(NEAutoSynAttrList& entries) const;
  int32_t getNEAutoSynAttrs(const ClientOPInfo_t& client, NEAutoSynAttrList& entries) const;
  int32_t getNEAutoSynAttrs(const ClientOPInfo_t& client, const StringList& oids,
                            NEAutoSynAttrList& entries) const;
  [[nodiscard]] int32_t needInteruptSyn(const std::string& oid) const;

  void setNEAutoSynTime(const std::string& oid, int32_t time);
  int32_t setNESynAttr(const NameValueList& values);
  int32_t delMO(const std::string& fdn);

 private:
  // Deletes the rows of the object and of those below it, and those of `others`, which lie there by
  // the FDN of their OID.
  [[nodiscard]] static int32_t do_delNEAutoSynAttr(const std::string& fdn,
                                                   const StringList& others);

  // The FDN that the inventory gives for an entry's OID now.
  static std::optional<std::string> fdnNowOf(const std::string& oid);

  // `result`, or Fail with a trace when the entries may be incomplete.
  int32_t ifLoaded(int32_t result) const;

  // These need m_lock.
  const CNEAutoSynAttr_t* find(const std::string& oid) const;
  NEAutoSynAttrList allEntries() const;

  std::atomic<bool> m_loaded = false;  // Set by init alone.
  HeldTables m_tables{"CNEAutoSynAttrMgr"};
  mutable RW_Lock m_lock;
  std::map<std::string, CNEAutoSynAttr_t> m_entries;  // By OID. Guarded by m_lock.
  // The FDNs that the inventory gave for the entries' OIDs when they were read, by OID, so that the
  // entries of an NE that it has forgotten since can still be found. Guarded by m_lock.
  std::map<std::string, std::string> m_fdns;
};

}  // namespace Zovoru
