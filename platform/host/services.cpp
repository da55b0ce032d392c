/*
 * Keeps the host's services as one constant set that is replaced whole. callHost holds a shared
 * pointer to the set that it works on, so a replacement leaves a running call its services.
 */
#include "platform/host/services.h"

#include "platform/base/replaceable.h"
#include "platform/host/platform.h"

namespace Zovoru {
namespace {

template <class... Services>
void fillDefaults(std::shared_ptr<Services>&... services) {
  ((services = services ? services : std::make_shared<Services>()), ...);
}

std::shared_ptr<const HostServices> withDefaults(HostServices host) {
  fillDefaults(host.events, host.mediation, host.audit, host.rights, host.inventory,
               host.extensions, host.timers, host.catalogue);
  return std::make_shared<const HostServices>(std::move(host));
}

Replaceable<const HostServices>& installed() {
  // Starts with the defaults, so a call before any installation finds them.
  static Replaceable<const HostServices> services(withDefaults({}));
  return services;
}

}  // namespace

void installHostServices(HostServices services) {
  // Clock and logger are read before the move below empties the struct.
  setServerClock(services.clock);
  setTraceLogger(services.traceLogger);
  installed().set(withDefaults(std::move(services)));
}

std::shared_ptr<const HostServices> hostServices() { return installed().get(); }

}  // namespace Zovoru
