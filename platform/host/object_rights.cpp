/*
 * Puts questions about object rights to the installed rights service and turns the answers into
 * result codes or flags. No answer is kept here, so a change of rights counts from the next call.
 */
#include "platform/host/object_rights.h"

#include "platform/base/result.h"
#include "platform/host/rights.h"
#include "platform/host/services.h"

namespace Zovoru {

int32_t CMOAuditBase::NoNeedCheckUserMORight(const ClientOPInfo_t& user) {
  const ObjectRights rights = callHost("CMOAuditBase::NoNeedCheckUserMORight", ObjectRights::None,
                                       [&](auto& host) { return host.rights->objectRights(user); });
  if (rights == ObjectRights::All) return Result::Ok;
  // Whatever is neither All nor PerNE, the fallback None included, becomes NoObjectRights, so a
  // caller cannot tell a service that threw from a user without any NE.
  return rights == ObjectRights::PerNE ? Result::NoRight : Result::NoObjectRights;
}

int32_t CMOAuditBase::CheckUserMORight(const ClientOPInfo_t& user, const std::string& neFdn) {
  const bool granted = callHost("CMOAuditBase::CheckUserMORight", false,
                                [&](auto& host) { return host.rights->mayHandleNE(user, neFdn); });
  return granted ? Result::Ok : Result::NoRight;
}

bool CMOAuditBase::hasOperationRight(const std::string& fdn, const std::string& operation,
                                     const SecurityToken& token) const {
  return callHost("CMOAuditBase::hasOperationRight", false,
                  [&](auto& host) { return host.rights->mayOperateOn(fdn, operation, token); });
}

const CMOAuditMgr* CMOAuditMgr::instance() {
  static const CMOAuditMgr manager;
  return &manager;
}

bool CMOAuditMgr::isMOAudit() const {
  // The fallback is the strict answer: after an exception operations still need their own right on
  // the object.
  return callHost("CMOAuditMgr::isMOAudit", true,
                  [](auto& host) { return host.rights->isMOAuditOn(); });
}

}  // namespace Zovoru
