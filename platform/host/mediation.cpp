/*
 * Passes new alarms to the installed mediation service and gives back its answer, or Fail when it
 * throws; the default service only traces them.
 */
#include "platform/host/mediation.h"

#include "platform/host/services.h"

namespace Zovoru {

int32_t Mediation::onNewAlarms(const AlmRecordPtrList& alarms) {
  traceInfo("Mediation, %d new alarms", alarms.size());
  return Result::Ok;
}

int32_t CFMCallMedImpl::sendToMed(const AlmRecordPtrList& alarms) {
  return callHost("CFMCallMedImpl::sendToMed", Result::Fail,
                  [&](auto& host) { return host.mediation->onNewAlarms(alarms); });
}

}  // namespace Zovoru
