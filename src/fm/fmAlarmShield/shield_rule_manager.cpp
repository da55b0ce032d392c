#include "fm/shield_rule_manager.h"

#include <tuple>

#include "platform/base/trace.h"
#include "platform/host/events.h"
#include "src/fm/fmAlarmShield/operation.h"

namespace Zovoru {
namespace {

constexpr const char* kOwnAlarmsReleasedEvent = "OMC_SHIELD_RULE_DEL";
constexpr int32_t kOwnAlarmsReleasedKind = 1;

void announceReleased(const NameValueList& ownAlarms) {
  CCommonEventSender::instance()->sendNameValueEvents(
      kNameValueSourceClass, kOwnAlarmsReleasedEvent, kOwnAlarmsReleasedKind, ownAlarms);
}

}  // namespace

ACE_Thread_Mutex QzFMAlarmShieldManager::m_ShieldManagerMutex;
Singleton<QzFMAlarmShieldManager> QzFMAlarmShieldManager::_instance{m_ShieldManagerMutex};

QzFMAlarmShieldManager* QzFMAlarmShieldManager::instance() {
  return _instance.get([](QzFMAlarmShieldManager& made) { made.initialize(); });
}

void QzFMAlarmShieldManager::destroy() {
  const FunctionTrace scope("QzFMAlarmShieldManager::Destroy");
  _instance.destroy();
}

QzFMAlarmShieldManager::QzFMAlarmShieldManager() {
  const FunctionTrace scope("QzFMAlarmShieldManager::QzFMAlarmShieldManager");
}

int32_t QzFMAlarmShieldManager::initialize() {
  constexpr const char* kOperation = "QzFMAlarmShieldManager::initialize";
  const FunctionTrace scope(kOperation);
  m_maxRuleNum = kMaxRules;
  return loadRules(kOperation, /*northbound=*/false);
}

int32_t QzFMAlarmShieldManager::addAlarmShieldAttr(QzFMAlarmShieldAttrList& rules,
                                                   const StringList& functionIds,
                                                   uint32_t& failed) {
  traceInfo("QzFMAlarmShieldManager::addAlarmShieldAttr:add begin.");
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  // The notice is made before the commit, so that telling of it allocates nothing of ours.
  NameValueEvent notice;
  const int32_t made = FilterRuleOperation{"QzFMAlarmShieldManager::addAlarmShieldAttr"}.run([&] {
    notice = preprocessorNotice(Notice::ShieldRulesAdded);
    return Result::Ok;
  });
  if (made != Result::Ok) return made;
  NameValueList added;
  const int32_t result = addAlmFiltRules(rules, functionIds, added, failed);
  if (result != Result::Ok) std::ignore = inLine();
  if (result == Result::Ok) {
    tellCommitted("QzFMAlarmShieldManager::addAlarmShieldAttr", [&] {
      notice.Values.splice(notice.Values.end(), added);
      notifyPreprocessor(notice);
    });
  }
  return result;
}

int32_t QzFMAlarmShieldManager::delAlarmShieldAttr(const QzFMAlarmShieldAttrList& rules,
                                                   const StringList& functionIds,
                                                   uint32_t& failed) {
  traceInfo("QzFMAlarmShieldManager::delAlarmShieldAttr:delete begin.");
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  QzFMAlarmShieldAttrList deleted;
  const int32_t result = delAlmFiltRules(rules, functionIds, deleted, failed);
  if (result != Result::Ok) std::ignore = inLine();
  if (deleted.empty()) return result;

  tellCommitted("QzFMAlarmShieldManager::delAlarmShieldAttr", [&] {
    NameValueList released;
    getOMCShieldAttr(deleted, released);
    announce(Notice::ShieldRulesDeleted, deleted);
    announceReleased(released);
  });
  return result;
}

int32_t QzFMAlarmShieldManager::updataAlarmShieldAttr(QzFMAlarmShieldAttrList& rules,
                                                      QzFMAlarmShieldAttrList& changed,
                                                      const StringList& functionIds,
                                                      uint32_t& failed) {
  traceInfo("QzFMAlarmShieldManager::updataAlarmShieldAttr:update begin.");
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  UpdatedRules updated;  // What the caller's list holds already is not stored.
  const int32_t result = updateHeldRules(rules, functionIds, updated, failed);
  if (result != Result::Ok) std::ignore = inLine();
  if (updated.rewritten.empty() && updated.gone.empty()) return result;

  tellCommitted("QzFMAlarmShieldManager::updataAlarmShieldAttr", [&] {
    QzFMAlarmShieldAttrList before = updated.before;
    before.insert(before.end(), updated.gone.begin(), updated.gone.end());
    NameValueList released;
    getOMCShieldAttr(before, released);
    announce(Notice::ShieldRulesUpdated, updated.rewritten);
    announce(Notice::ShieldRulesDeleted, updated.gone);
    announceReleased(released);
  });
  changed.splice(changed.end(), updated.rewritten);
  return result;
}

int32_t QzFMAlarmShieldManager::delMO(const std::string& fdn, int32_t& found, int32_t& processed) {
  traceInfo("QzFMAlarmShieldManager::delMO NEFDN:%s", fdn);
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  QzFMAlarmShieldAttrList deleted;
  QzFMAlarmShieldAttrList updated;
  const int32_t result = delMOForFiltRules(fdn, deleted, updated, found, processed);
  if (result != Result::Ok) std::ignore = inLine();
  announce(Notice::ShieldRulesUpdated, updated);
  announce(Notice::ShieldRulesDeleted, deleted);
  return result;
}

}  // namespace Zovoru
