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
  // Takes a LogCategory.
  [[nodiscard]] int32_t LogType(int32_t category, std::string& text) const;
  // Takes an AlarmState.
  [[nodiscard]] int32_t Status(int32_t state, std::string& text) const;
  // 20231114 reads "2023-11-14".
  [[nodiscard]] int32_t Date(int32_t yyyymmdd, std::string& text) const;
  // 7 reads "07:00-07:59".
  [[nodiscard]] int32_t GetHourString(int32_t hour, std::string& text) const;

  // These are the inventory's names. For a link type, the empty text counts as none.
  [[nodiscard]] int32_t NEType(int32_t neType, std::string& text) const;
  [[nodiscard]] int32_t LinkType(int32_t linkType, std::string& text) const;

  // The display name of an object, given by its OID or its FDN in their stored form.
  std::string getnefdnOIDName(const std::string& object) const;
  std::string getlinkfdnOIDName(const std::string& link) const { return getnefdnOIDName(link); }
};

}  // namespace Zovoru
