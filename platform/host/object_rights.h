// Which objects a user may handle, and with which operations. Every question goes to the host's
// rights service on the caller's thread, and a service that throws grants nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/alarm/record.h"
#include "platform/base/export.h"
#include "platform/host/client.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CMOAuditBase {
 public:
  // Ok for a user who may handle every NE, NoObjectRights for one who may handle none, and NoRight
  // for one about whom CheckUserMORight has to be asked.
  [[nodiscard]] static int32_t NoNeedCheckUserMORight(const ClientOPInfo_t& user);

  // Ok or NoRight.
  [[nodiscard]] static int32_t CheckUserMORight(const ClientOPInfo_t& user,
                                                const std::string& neFdn);

  bool hasOperationRight(const std::string& fdn, const std::string& operation,
                         const SecurityToken& token) const;
};

class ZOVORU_PLATFORM_API CMOAuditMgr {
 public:
  static const CMOAuditMgr* instance();

  // Whether an operation also needs its own right on the object. True when the host cannot say.
  bool isMOAudit() const;
  const CMOAuditBase* getMoAudit() const { return &m_audit; }

 private:
  CMOAuditBase m_audit;
};

// Asks `granted` once about each FDN that `fdnOf` finds in the records. Removes the records that it
// refuses and files them under NoRight, in the order of their FDNs.
template <class FdnOf, class Granted>
void removeRefused(AlmRecordMap& records, FailedIds& failures, FdnOf fdnOf, Granted granted) {
  std::map<std::string, CsnList> csnsByFdn;
  for (const auto& [csn, record] : records) csnsByFdn[fdnOf(record)].push_back(csn);
  for (const auto& [fdn, csns] : csnsByFdn) {
    if (granted(fdn)) continue;
    for (const int32_t csn : csns) {
      addFailedId(failures, csn, Result::NoRight);
      records.erase(csn);
    }
  }
}

}  // namespace Zovoru
