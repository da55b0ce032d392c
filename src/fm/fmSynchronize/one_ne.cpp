// The instance, and the way of one NE's alarms from the device into the store.
#include "fm/ne_synchronisation.h"
#include "platform/alarm/fdn.h"
#include "platform/base/platform_call.h"
#include "platform/base/trace.h"
#include "platform/host/extensions.h"
#include "platform/host/inventory.h"
#include "platform/host/mediation.h"
#include "platform/host/shield_check.h"
#include "src/fm/fmSynchronize/run.h"

namespace Zovoru {
namespace {

constexpr const char* kOperation = "QzFMAlmSynOperatorWrapper::OnlyOneNeSyn";

// One NE's active alarms, from the first device extension that serves it.
class DeviceQuery {
 public:
  DeviceQuery(const ITOpInfo& caller, const NEInfo_t& ne, int32_t mode)
      : m_caller(caller), m_ne(ne), m_mode(mode) {}

  // One of DeviceAnswer, or the NE's own failure.
  int32_t ask() {
    const int32_t answer = askProduct();
    return answer == DeviceAnswer::NotServed ? askFallback() : answer;
  }

  ReportedAlarms reported() const {
    traceInfo("getNeActiveAlarm  alarm size:%d, szOid:%s", m_fetched.size(), m_ne.OID);
    ReportedAlarms alarms;
    for (const AlmRecordPtr& alarm : m_fetched) {
      if (alarm->getGroupId() == 0) {
        traceInfo("OnlyOneNeSyn, groupId is filled: %d, %s", alarm->getAgentCsn(), alarm->MoName);
      }
      // Shield rules must see the NE under which the store files the alarm.
      alarms.emplace_hint(alarms.end(), alarm->getAgentCsn(), *alarm)->second.NE = m_ne;
    }
    return alarms;
  }

 private:
  int32_t askProduct() {
    const auto extension = PluginManager::Instance()->getSpecialExtension(
        CNEType::isFromTrapProbe(m_ne.FDN) ? kTrapProbeExtension : kProductExtension);
    if (!extension) return DeviceAnswer::NotServed;
    traceInfo("getNeActiveAlarm by product ");
    const int32_t answer = fetch(*extension);
    if (answer != DeviceAnswer::NotServed) traceIfFailed(answer);
    return answer;
  }

  int32_t askFallback() {
    traceInfo("getNeActiveAlarm by fm ");
    const auto extension = PluginManager::Instance()->getSpecialExtension(kFallbackExtension);
    if (!extension) {
      traceError("getNeActiveAlarm not any plugin");
      return DeviceAnswer::NotServed;
    }
    const int32_t answer = fetch(*extension);
    if (answer == DeviceAnswer::WillSynchroniseLater) traceInfo("product will sync later.");
    if (answer == DeviceAnswer::AlreadySynchronising) traceInfo("product is syncing.");
    traceIfFailed(answer);
    return answer;
  }

  int32_t fetch(DEVBusinessExtension& extension) {
    m_fetched.clear();
    const CallUnderWay inTheDevice;
    return extension.getNeActiveAlarm(m_caller, fromStoredName(m_ne.FDN), m_fetched, m_mode);
  }

  void traceIfFailed(int32_t answer) const {
    if (transNeErrCode(answer) != Result::Fail) return;
    traceError("getNeActiveAlarm fdn:%s ret:%d", m_ne.FDN, answer);
  }

  const ITOpInfo& m_caller;
  const NEInfo_t& m_ne;
  const int32_t m_mode;
  AlmRecordPtrList m_fetched;
};

// Whether the NE is gone, in which case its alarms go too.
bool dropIfGone(const std::string& fdn) {
  if (GetZoneInfoByNe(fdn) != kNEInNoZone) return false;
  traceError("OnlyOneNeSyn, szFdn:%s is not exist.", fdn);
  SynRun::deleteAlarmsOf(fdn);
  return true;
}

// An earlier version stored the name of an NE with U+FFFD for each byte that is not UTF-8 or a NUL.
// The alarms that it stored under such a name belong to no NE now, unless one has that name: they
// go before the NE's own are raised, so that mediation does not get them twice.
void dropEarlierVersionAlarms(const NEInfo_t& ne) {
  if (isPlainName(ne.OID)) return;  // Valid UTF-8, which that version stored as it is.
  const std::string own = fromStoredName(ne.OID);
  const std::string mended = toStorableText(own);
  if (mended == own) return;
  std::string fdn;
  if (ProductCustomizeModuleManager::instance()->oid2Fdn(mended, fdn) != Result::Ok ||
      GetZoneInfoByNe(fdn) != kNEInNoZone) {
    return;
  }
  SynRun::deleteAlarmsOf(mended);
}

// The stored form of an NE that a host names in either form.
std::string storedOidOf(const std::string& given) {
  const StringList readings = readingsOfName(given);
  if (readings.size() == 1) return readings.front();
  std::string fdn;
  const bool known =
      ProductCustomizeModuleManager::instance()->oid2Fdn(readings.front(), fdn) == Result::Ok &&
      GetZoneInfoByNe(fdn) != kNEInNoZone;
  return known ? readings.front() : readings.back();
}

// The alarm's NE is in its stored form already. The object is named as the device names it, and
// rules see it as the store will hold it.
bool isShielded(const AlmRecord_t& alarm) {
  const FMAlmShieldApiImpl& check = *FMAlmShieldApiImpl::instance();
  const bool plainObject = isPlainName(alarm.FDN);
  if (alarm.LogType != RecordType::SynchronisedAlarm && plainObject) {
    return check.isNeedShield(alarm);
  }
  AlmRecord_t asRulesKnowIt = alarm;
  if (!plainObject) asRulesKnowIt.FDN = toStoredName(alarm.FDN);
  if (asRulesKnowIt.LogType == RecordType::SynchronisedAlarm) {
    asRulesKnowIt.LogType = RecordType::Alarm;
  }
  return check.isNeedShield(asRulesKnowIt);
}

}  // namespace

ACE_Thread_Mutex QzFMAlmSynOperatorWrapper::m_instMutex;
Singleton<QzFMAlmSynOperatorWrapper> QzFMAlmSynOperatorWrapper::m_Instance{m_instMutex};

QzFMAlmSynOperatorWrapper* QzFMAlmSynOperatorWrapper::Instance() { return m_Instance.get(); }

void QzFMAlmSynOperatorWrapper::Destroy() {
  const FunctionTrace scope("QzFMAlmSynOperatorWrapper::Destroy");
  m_Instance.destroy();
}

QzFMAlmSynOperatorWrapper::QzFMAlmSynOperatorWrapper() {
  const FunctionTrace scope("QzFMAlmSynOperatorWrapper::QzFMAlmSynOperatorWrapper");
}

bool QzFMAlmSynOperatorWrapper::getSystemSynFlag() const {
  const bool flag = SystemSynFlag;
  traceDebug("QzFMAlmSynOperatorWrapper::getSystemSynFlag, SystemSynFlag=%s",
             flag ? "true" : "false");
  return flag;
}

int32_t QzFMAlmSynOperatorWrapper::setSystemSynFlag(bool flag) {
  SystemSynFlag = flag;
  traceDebug("QzFMAlmSynOperatorWrapper::setSystemSynFlag, SystemSynFlag=%s",
             flag ? "true" : "false");
  return Result::Ok;
}

int32_t QzFMAlmSynOperatorWrapper::OnlyOneNeSyn(const ITOpInfo& caller, const std::string& oid,
                                                int32_t mode) const {
  return synchroniseNE(caller, oid, mode, /*storedForm=*/false);
}

int32_t QzFMAlmSynOperatorWrapper::synchroniseNE(const ITOpInfo& caller, const std::string& oid,
                                                 int32_t mode, bool storedForm) const try {
  const FunctionTrace scope(kOperation);
  NEInfo_t ne{.OID = storedForm ? oid : storedOidOf(oid)};
  const int32_t mapped = ProductCustomizeModuleManager::instance()->oid2Fdn(ne.OID, ne.FDN);
  if (mapped != Result::Ok) return mapped;
  if (dropIfGone(ne.FDN) || SynRun::isServiceStopping(kOperation)) return Result::Fail;
  // The management system raises its own alarms; no device reports them. Its OID need not be its
  // FDN.
  if (ne.FDN == CFDNSplitter::instance()->getRootFdn()) return Result::Ok;

  DeviceQuery device(caller, ne, mode);
  const int32_t answer = device.ask();
  if (answer != DeviceAnswer::Done) return transNeErrCode(answer);
  if (const int32_t known = SynRun::knowShieldRules(); known != Result::Ok) return known;
  ReportedAlarms alarms = device.reported();
  filterByShieldRule(alarms);
  dropEarlierVersionAlarms(ne);
  return SynAlmLog(ne.OID, alarms);
} catch (...) {
  traceError("OnlyOneNeSyn, throw some exception, szOid:%s", oid);
  return Result::UnexpectedException;
}

void QzFMAlmSynOperatorWrapper::filterByShieldRule(ReportedAlarms& alarms) const {
  const size_t before = alarms.size();
  std::erase_if(alarms, [](const auto& entry) { return isShielded(entry.second); });
  traceInfo("OPFilter before:%d,after:%d", before, alarms.size());
}

int32_t QzFMAlmSynOperatorWrapper::SynAlmLog(const std::string& oid,
                                             const ReportedAlarms& alarms) const {
  AlmRecordPtrList newAlarms;
  const int32_t result = CurAlmMgr::instance()->refreshActiveAlm(oid, alarms, newAlarms);
  if (result != Result::Ok) return result;
  productProcessSynAlarm(newAlarms);
  if (!newAlarms.empty()) CFMCallMedImpl::sendToMed(newAlarms);
  return Result::Ok;
}

}  // namespace Zovoru
