/*
 * Asks the installed rights service anew at each call and turns its boolean or optional answers
 * into result codes, a reserved id or an empty text. The objects here hold no data of their own,
 * so one of each serves all callers.
 */
#include "platform/host/rights.h"

#include "platform/base/result.h"
#include "platform/host/services.h"

namespace Zovoru {
namespace {

// Being constexpr, it lets the pointer below be set before any dynamic initialiser runs.
constexpr CUserIDMaintain kUsers;

}  // namespace

const CUserIDMaintain* g_UserMaintain = &kUsers;

const CFMCallSMImpl* CFMCallSMImpl::instance() {
  static const CFMCallSMImpl security;
  return &security;
}

int32_t CFMCallSMImpl::isInSuperUserGroup(const SecurityToken& token) const {
  const bool member = callHost("CFMCallSMImpl::isInSuperUserGroup", false,
                               [&](auto& host) { return host.rights->isSuperUser(token); });
  return member ? Result::Ok : Result::NoRight;
}

bool CFMCallSMImpl::isInAdmins(const std::string& userName) const {
  return callHost("CFMCallSMImpl::isInAdmins", false,
                  [&](auto& host) { return host.rights->isAdministrator(userName); });
}

int32_t CFMCallSMImpl::getServiceToken(SecurityToken& token) const {
  const auto own = callHost("CFMCallSMImpl::getServiceToken", std::optional<SecurityToken>(),
                            [](auto& host) { return host.rights->serviceToken(); });
  // The output is overwritten on failure too, so no earlier token survives in it.
  token = own.value_or(SecurityToken{});
  return own ? Result::Ok : Result::Fail;
}

int32_t CUserIDMaintain::GetUserID(const std::string& userName) const {
  // An unknown name and a service that throws both end as kNoSuchUser; only the trace tells them
  // apart.
  return callHost("CUserIDMaintain::GetUserID", kNoSuchUser,
                  [&](auto& host) { return host.rights->userId(userName).value_or(kNoSuchUser); });
}

std::string CUserIDMaintain::GetUserNameA(int32_t userId) const {
  return callHost("CUserIDMaintain::GetUserNameA", std::string(),
                  [&](auto& host) { return host.rights->userName(userId).value_or(""); });
}

}  // namespace Zovoru
