// Which objects a user may handle, and with which operations. Every question goes to the host's
// rights service on the caller's thread, and a service that throws grants nothing.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace Zovoru
