// Turns codes and object ids into the texts that operators read. Safe from any thread.
// A lookup gives Fail, and leaves the text alone, when the code has no name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/alarm/codes.h"
#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CRecStringMap {
 public:
  static const CRecStringMap* Instance();

  int32_t getAlmLevelMin() const { return 1; }
  int32_t getAlmLevelMax() const { return kAlarmLevelMax; }
  int32_t getAlmLevelCount() const { return kAlarmLevelMax; }
  int32_t getAlmTypeMax() const { return kAlarmTypeMax; }
  int32_t getAlmTypeCount() const { return kAlarmTypeMax; }

  [[nodiscard]] int32_t Level(int32_t level, std::string& text) const;
  [[nodiscard]] int32_t Type(int32_t type, std::string& text) const;

  // The display name of an object, given by its OID or its FDN.
  std::string getnefdnOIDName(const std::string& object) const;
};

}  // namespace Zovoru
