#include "platform/host/extensions.h"

#include "platform/base/result.h"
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

std::shared_ptr<DEVBusinessExtension> PluginManager::getSpecialExtension(
    const std::string& name) const {
  const auto extension =
      callHost("PluginManager::getSpecialExtension", std::shared_ptr<DEVBusinessExtension>(),
               [&](auto& host) { return host.extensions->acquire(name); });
  if (!extension) return nullptr;
  return {extension.get(), [extension, name](DEVBusinessExtension*) { SetExtensionIdle(name); }};
}

void PluginManager::SetExtensionIdle(const std::string& name) {
  callHost("PluginManager::SetExtensionIdle", false, [&](auto& host) {
    host.extensions->release(name);
    return true;
  });
}

}  // namespace Zovoru
