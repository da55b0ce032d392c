// The one seam between the libraries and their host. A host derives from the services that it
// cares about, and the others have working defaults.
//
// Services are called from many threads at once, often while a manager holds a lock. They must not
// call an operation that changes something. An exception from a service counts as its failure.
#pragma once

#include <exception>
#include <memory>

#include "platform/base/export.h"
#include "platform/base/platform_call.h"
#include "platform/base/trace.h"

namespace Zovoru {

class AuditSink;
class Catalogue;
class Clock;
class EventSink;
class ExtensionRegistry;
class Mediation;
class NEInventory;
class ProductAlarmProcess;
class RightsService;
class TimerService;

// Null stands for the default.
struct HostServices {
  std::shared_ptr<EventSink> events{};
  std::shared_ptr<Mediation> mediation{};
  std::shared_ptr<ProductAlarmProcess> productAlarmProcessor{};  // By default there is none.
  std::shared_ptr<AuditSink> audit{};
  std::shared_ptr<RightsService> rights{};
  std::shared_ptr<NEInventory> inventory{};
  std::shared_ptr<ExtensionRegistry> extensions{};
  std::shared_ptr<TimerService> timers{};
  std::shared_ptr<Catalogue> catalogue{};
  std::shared_ptr<Clock> clock{};
  std::shared_ptr<spdlog::logger> traceLogger{};
};

ZOVORU_PLATFORM_API void installHostServices(HostServices services);

// The installed services with the defaults filled in, but for the product alarm processor, the
// clock and the logger, which stay null. serverClock() gives the clock in force.
ZOVORU_PLATFORM_API std::shared_ptr<const HostServices> hostServices();

// Returns what `call` makes of the installed services, or `failure` when it throws. The call is
// under way until it returns, so that a stop waits for it.
template <class Answer, class Call>
Answer callHost(const char* operation, Answer failure, Call call) {
  const CallUnderWay inTheHost;
  try {
    return call(*hostServices());
  } catch (const std::exception& error) {
    traceError("%s, the host's service threw: %s", operation, error.what());
  } catch (...) {
    traceError("%s, the host's service threw", operation);
  }
  return failure;
}

}  // namespace Zovoru
