// Starting and stopping, with everything that a host needs to describe itself.
// Neither call may overlap any other call into the libraries.
#pragma once

#include <cstdint>

#include "platform/base/clock.h"
#include "platform/base/export.h"
#include "platform/base/result.h"
#include "platform/base/settings.h"
#include "platform/host/audit.h"
#include "platform/host/catalogue.h"
#include "platform/host/events.h"
#include "platform/host/extensions.h"
#include "platform/host/inventory.h"
#include "platform/host/mediation.h"
#include "platform/host/rights.h"
#include "platform/host/services.h"
#include "platform/host/timers.h"

namespace Zovoru {

// Installs the settings and services, opens the database and creates the tables that it lacks.
// Managers load their rules only once, at first use, so a host must not go on unless this gives Ok.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t startPlatform(Settings chosen = {},
                                                        HostServices services = {});

// Ends the background work, destroys the managers and stores that are still alive, closes the
// database and lets go of the host's services. The platform can then be started again.
ZOVORU_PLATFORM_API void stopPlatform();

}  // namespace Zovoru
