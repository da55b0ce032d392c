/*
 * Gives the managers shared entry points to the settings, the server clock and the host's events.
 * Each instance is a function-local static, built at first use and only once even when threads
 * race.
 */
#include "platform/host/system_attributes.h"

#include "platform/base/clock.h"
#include "platform/host/events.h"
#include "platform/host/services.h"

namespace Zovoru {

const CSysAttr* CSysAttr::Instance() {
  static const CSysAttr attributes;
  return &attributes;
}

int32_t CSysAttr::GetSvrTimeZone() const {
  // With a standard offset of 3600 the result is 3600 + 21600 = 25200, in summer as well.
  return serverClock()->zoneAt(currentTime()).standard + kTimeZoneBias;
}

void CSysAttr::delClientForAbnormalExit(uint32_t sessionId) const {
  callHost("CSysAttr::delClientForAbnormalExit", Result::Fail,
           [&](auto& host) { return host.events->onClientGone(sessionId); });
}

const CZeltSettingOP* CZeltSettingOP::instance() {
  static const CZeltSettingOP limits;
  return &limits;
}

const CCentralCfg* CCentralCfg::instance() {
  static const CCentralCfg centre;
  return &centre;
}

int32_t CCentralCfg::getParamValue(const std::string& path, std::string& value) const {
  // One settings() result serves both the search and the end check, so the iterator meets its own
  // map.
  const auto current = settings();
  const auto found = current->configurationCentre.find(path);
  if (found == current->configurationCentre.end()) return Result::Fail;
  value = found->second;
  return Result::Ok;
}

}  // namespace Zovoru
