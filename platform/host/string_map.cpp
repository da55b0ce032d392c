#include "platform/host/string_map.h"

#include <span>

#include "platform/base/result.h"
#include "platform/host/inventory.h"
#include "platform/host/services.h"

namespace Zovoru {
namespace {

int32_t nameOfCode(std::span<const std::string_view> names, int32_t code, std::string& text) {
  if (code < 1 || code > std::ssize(names)) return Result::Fail;
  text = names[code - 1];
  return Result::Ok;
}

}  // namespace

const CRecStringMap* CRecStringMap::Instance() {
  static const CRecStringMap map;
  return &map;
}

int32_t CRecStringMap::Level(int32_t level, std::string& text) const {
  return nameOfCode(kAlarmLevelNames, level, text);
}

int32_t CRecStringMap::Type(int32_t type, std::string& text) const {
  return nameOfCode(kAlarmTypeNames, type, text);
}

std::string CRecStringMap::getnefdnOIDName(const std::string& object) const {
  return callHost("CRecStringMap::getnefdnOIDName", object,
                  [&](auto& host) { return host.inventory->displayName(object); });
}

}  // namespace Zovoru
