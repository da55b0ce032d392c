// The text form of the processes to which the device extension forwards redefinition notices.
#pragma once

#include <list>
#include <string_view>

#include "platform/base/export.h"
#include "platform/host/extensions.h"

namespace Zovoru {

// Reads a text such as "1024,0,0,0;960,0,0,0". One that is malformed is traced and gives no
// process at all, since part of the list would leave some without their notices.
ZOVORU_PLATFORM_API std::list<SProcInfo> parseForwardProcInfo(std::string_view text);

}  // namespace Zovoru
