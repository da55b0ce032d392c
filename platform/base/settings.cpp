#include "platform/base/settings.h"

#include <cstdlib>

#include "platform/base/replaceable.h"

namespace Zovoru {
namespace {

Replaceable<const Settings>& inForce() {
  static Replaceable<const Settings> current(std::make_shared<const Settings>());
  return current;
}

}  // namespace

std::string databaseFromEnvironment() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the libraries never change the environment.
  const char* value = std::getenv("ZOVORU_FM_DB");
  return value ? value : "";
}

std::shared_ptr<const Settings> settings() { return inForce().get(); }

void applySettings(Settings changed) {
  setTraceLevel(changed.traceLevel);
  inForce().set(std::make_shared<const Settings>(std::move(changed)));
}

}  // namespace Zovoru
