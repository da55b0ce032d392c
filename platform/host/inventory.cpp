#include "platform/host/inventory.h"

#include <algorithm>

#include "platform/alarm/fdn.h"
#include "platform/base/result.h"
#include "platform/host/services.h"

namespace Zovoru {
namespace {

using Mapping = std::optional<std::string> (NEInventory::*)(const std::string&) const;

int32_t translate(Mapping mapping, const std::string& from, std::string& to) {
  const auto mapped =
      callHost("ProductCustomizeModuleManager", std::optional<std::string>(),
               [&](auto& host) { return (*host.inventory.*mapping)(fromStoredName(from)); });
  if (!mapped) {
    traceError("ProductCustomizeModuleManager, the inventory cannot map %s", from);
    return Result::Fail;
  }
  to = toStoredName(*mapped);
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

int32_t ProductCustomizeModuleManager::fdn2Oid(const StringList& fdns, StringList& oids) const {
  StringList mapped;
  for (const std::string& fdn : fdns) {
    if (fdn2Oid(fdn, mapped.emplace_back()) != Result::Ok) return Result::Fail;
  }
  oids = std::move(mapped);
  return Result::Ok;
}

int32_t QzUxIrpPluginplat::getAllNEObject(std::string_view selection, StringList& fdns) {
  auto all = callHost("QzUxIrpPluginplat::getAllNEObject", std::optional<StringList>(),
                      [](auto& host) { return host.inventory->allNEs(); });
  if (!all) {
    traceError("QzUxIrpPluginplat::getAllNEObject, the inventory cannot list the NEs");
    return Result::Fail;
  }
  fdns.clear();
  for (const std::string& fdn : *all) fdns.push_back(toStoredName(fdn));
  if (selection == kWithManagementSystem) fdns.push_front(CFDNSplitter::instance()->getRootFdn());
  return Result::Ok;
}

int32_t GetZoneInfoByNe(const std::string& fdn) {
  if (fdn == CFDNSplitter::instance()->getRootFdn()) return Result::Ok;
  const bool gone = callHost("GetZoneInfoByNe", false, [&](auto& host) {
    return host.inventory->isGone(fromStoredName(fdn));
  });
  return gone ? kNEInNoZone : Result::Ok;
}

bool CNEType::isFromTrapProbe(const std::string& fdn) {
  return callHost("CNEType::isFromTrapProbe", false,
                  [&](auto& host) { return host.inventory->isFromTrapProbe(fromStoredName(fdn)); });
}

}  // namespace Zovoru
