// The settings, under the names by which the managers ask for them. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/export.h"
#include "platform/base/settings.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CSysAttr {
 public:
  static const CSysAttr* Instance();

  // The server's standard offset from UTC in seconds, plus kTimeZoneBias. Statistics take the same
  // amount off again and then add a record's OccurDst, which is the plain daylight-saving offset,
  // so that their days and hours are those of the server's clock.
  static constexpr int32_t kTimeZoneBias = 21600;
  int32_t GetSvrTimeZone() const;

  int32_t GetUserTemplateWindowNum() const { return settings()->templateWindows; }
  bool GetFaultAlmStartSynFlag() const { return settings()->synchroniseAtStart; }
  bool GetFaultAlmRecoverSynFlag() const { return settings()->synchroniseOnRecovery; }
  int32_t GetFaultAlmPeriodSynFlag() const { return settings()->synchronisationPeriodDays; }
  int32_t GetSyncNenumPerSecond() const { return settings()->nesSynchronisedPerSecond; }
  bool GetEnableAlarmProcessFlag() const { return settings()->productAlarmProcessing; }

  // Tells the host that the client's session has ended.
  void delClientForAbnormalExit(uint32_t sessionId) const;
};

class ZOVORU_PLATFORM_API CZeltSettingOP {
 public:
  static const CZeltSettingOP* instance();

  int32_t getRedefineRuleNum() const { return settings()->maxRedefineRules; }
  int32_t getMaxTemplateNumOnBoard() const { return settings()->maxTemplatesOnBoard; }
  bool getSpecialAlmFlag() const { return settings()->countSpecialAlarms; }
};

// The configuration centre.
class ZOVORU_PLATFORM_API CCentralCfg {
 public:
  static const CCentralCfg* instance();

  // Fail when the key is not set.
  [[nodiscard]] int32_t getParamValue(const std::string& path, std::string& value) const;
};

}  // namespace Zovoru
