// Starting and stopping, with everything that a host needs to describe itself.
// A start may not overlap any other call into the libraries; a stop may.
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
// A platform that runs already is stopped first. In a child forked after the start it gives
// OtherProcess and does nothing.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t startPlatform(Settings chosen = {},
                                                        HostServices services = {});

// Refuses new calls with NotRunning, waits for those under way, their calls of the host's services
// included (but for the caller's own, when it stops from inside one), ends the background work,
// puts the managers aside, closes the database and lets go of the host's services. The next start
// deletes the managers, once no call is under way in them. In a child forked after the start it
// returns at once and leaves everything to the parent.
ZOVORU_PLATFORM_API void stopPlatform();

}  // namespace Zovoru
