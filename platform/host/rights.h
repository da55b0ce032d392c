// Users and their rights, as the host's security management knows them. The defaults know nobody
// and grant nothing, and so does a service that throws.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/base/export.h"
#include "platform/host/client.h"

namespace Zovoru {

enum class ObjectRights : uint8_t { None, PerNE, All };

class ZOVORU_PLATFORM_API RightsService {
 public:
  virtual ~RightsService() = default;

  virtual std::optional<int32_t> userId(const std::string& /*name*/) const { return {}; }
  virtual std::optional<std::string> userName(int32_t /*id*/) const { return {}; }

  virtual bool isSuperUser(const SecurityToken& /*token*/) const { return false; }
  virtual bool isAdministrator(const std::string& /*userName*/) const { return false; }

  // The token in whose name the service itself acts.
  virtual std::optional<SecurityToken> serviceToken() const { return {}; }

  // Whose alarms the user may handle. For PerNE, mayHandleNE is asked about each NE.
  virtual ObjectRights objectRights(const ClientOPInfo_t& /*user*/) const {
    return ObjectRights::None;
  }
  virtual bool mayHandleNE(const ClientOPInfo_t& /*user*/, const std::string& /*neFdn*/) const {
    return false;
  }

  // While MO audit is on, an operation also needs its own right on the object.
  virtual bool isMOAuditOn() const { return false; }
  virtual bool mayOperateOn(const std::string& /*fdn*/, const std::string& /*operation*/,
                            const SecurityToken& /*token*/) const {
    return false;
  }
};

class ZOVORU_PLATFORM_API CFMCallSMImpl {
 public:
  static const CFMCallSMImpl* instance();

  // Ok for a member, NoRight for anybody else.
  [[nodiscard]] int32_t isInSuperUserGroup(const SecurityToken& token) const;
  bool isInAdmins(const std::string& userName) const;
  [[nodiscard]] int32_t getServiceToken(SecurityToken& token) const;
};

// Turns user names into ids and back. It asks the host each time, so it is never out of date.
class ZOVORU_PLATFORM_API CUserIDMaintain {
 public:
  static constexpr int32_t kNoSuchUser = std::numeric_limits<int32_t>::min();

  int32_t GetUserID(const std::string& userName) const;
  // The empty text for an unknown id.
  std::string GetUserNameA(int32_t userId) const;
};

// Set from the start. A host without users may clear it before its first call.
ZOVORU_PLATFORM_API extern const CUserIDMaintain* g_UserMaintain;

}  // namespace Zovoru
