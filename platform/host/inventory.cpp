#include "platform/host/inventory.h"

#include <algorithm>

#include "platform/base/result.h"
#include "platform/host/services.h"

namespace Zovoru {
namespace {

using Mapping = std::optional<std::string> (NEInventory::*)(const std::string&) const;

int32_t translate(Mapping mapping, const std::string& from, std::string& to) {
  const auto mapped = callHost("ProductCustomizeModuleManager", std::optional<std::string>(),
                               [&](auto& host) { return (*host.inventory.*mapping)(from); });
  if (!mapped) {
    traceError("ProductCustomizeModuleManager, the inventory cannot map %s", from);
    return Result::Fail;
  }
  to = *mapped;
  return Result::Ok;
}

}  // namespace

bool NEInventory::isGone(const std::string& fdn) const {
  const auto all = allNEs();
  return all && std::ranges::find(*all, fdn) == all->end();
}

const ProductCustomizeModuleManager* ProductCustomizeModuleManager::instance() {
  static const ProductCustomizeModuleManager manager;
  return &manager;
}

int32_t ProductCustomizeModuleManager::oid2Fdn(const std::string& oid, std::string& fdn) const {
  return translate(&NEInventory::fdnOf, oid, fdn);
}

int32_t ProductCustomizeModuleManager::fdn2Oid(const std::string& fdn, std::string& oid) const {
  return translate(&NEInventory::oidOf, fdn, oid);
}

}  // namespace Zovoru
