// An FDN names a managed object by a dotted path, such as ".1.2.3". The FDN "." stands for all.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/export.h"

namespace Zovoru {

inline constexpr std::string_view kAllObjectsFdn = ".";

class ZOVORU_PLATFORM_API CFDNSplitter {
 public:
  static const CFDNSplitter* instance();

  // The management system's own NE. It is not an ancestor of the other NEs.
  std::string getRootFdn() const;
};

}  // namespace Zovoru
