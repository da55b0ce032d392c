// In whose name an operation runs.
#pragma once

#include <cstdint>
#include <string>

namespace Zovoru {

// Only the host's rights service knows what a token means. It is a secret, and is never traced.
struct SecurityToken {
  std::string Value{};

  bool operator==(const SecurityToken&) const = default;
};

struct ClientOPInfo_t {
  uint32_t SessionID = 0;  // Also the workstation id of the client's queries.
  std::string UserName{};
  int32_t UserID = 0;
  SecurityToken Token{};
};

// What a device extension is told of its caller.
struct ITOpInfo {
  SecurityToken Token{};
};

}  // namespace Zovoru
