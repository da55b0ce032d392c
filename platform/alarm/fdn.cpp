/*
 * Hands out one shared splitter, which holds no state: the root FDN is taken from the settings at
 * every call.
 */
#include "platform/alarm/fdn.h"

#include "platform/base/settings.h"

namespace Zovoru {

const CFDNSplitter* CFDNSplitter::instance() {
  static const CFDNSplitter splitter;
  return &splitter;
}

std::string CFDNSplitter::getRootFdn() const { return settings()->rootFdn; }

}  // namespace Zovoru
