#include "platform/host/extensions.h"

#include <new>

#include "platform/base/result.h"
#include "platform/base/trace.h"
#include "platform/host/services.h"

namespace Zovoru {

int32_t transNeErrCode(int32_t answer) {
  switch (answer) {
    case DeviceAnswer::Done:
    case DeviceAnswer::WillSynchroniseLater:
      return Result::Ok;
    case DeviceAnswer::AlreadySynchronising:
      return Result::NEAlreadySynchronising;
    default:
      return Result::Fail;
  }
}

void ExtensionRegistry::add(const std::string& name,
                            std::shared_ptr<DEVBusinessExtension> extension) {
  MutexGuard guard(m_mutex);
  m_added[name] = std::move(extension);
}

std::shared_ptr<DEVBusinessExtension> ExtensionRegistry::acquire(const std::string& name) {
  MutexGuard guard(m_mutex);
  const auto found = m_added.find(name);
  return found == m_added.end() ? nullptr : found->second;
}

const PluginManager* PluginManager::Instance() {
  static const PluginManager manager;
  return &manager;
}

namespace {

// An extension as it is handed out: its last copy sets it idle.
struct Lease {
  std::string name;
  std::shared_ptr<DEVBusinessExtension> extension;  // Null until it is acquired.
  void (*release)(const std::string& name);

  Lease(const std::string& named, void (*releasing)(const std::string&))
      : name(named), release(releasing) {}
  ~Lease() {
    if (extension) release(name);
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
};

}  // namespace

// What the lease needs is allocated before the extension is acquired, so that an extension once
// acquired is always released, and an allocation that fails acquires none.
std::shared_ptr<DEVBusinessExtension> PluginManager::getSpecialExtension(
    const std::string& name) const {
  std::shared_ptr<Lease> lease;
  try {
    lease = std::make_shared<Lease>(name, SetExtensionIdle);
  } catch (const std::bad_alloc&) {
    traceError("PluginManager::getSpecialExtension, memory ran out for %s", name);
    return nullptr;
  }
  lease->extension =
      callHost("PluginManager::getSpecialExtension", std::shared_ptr<DEVBusinessExtension>(),
               [&](auto& host) { return host.extensions->acquire(name); });
  if (!lease->extension) return nullptr;
  DEVBusinessExtension* const extension = lease->extension.get();
  return {std::move(lease), extension};
}

void PluginManager::SetExtensionIdle(const std::string& name) {
  callHost("PluginManager::SetExtensionIdle", false, [&](auto& host) {
    host.extensions->release(name);
    return true;
  });
}

}  // namespace Zovoru
