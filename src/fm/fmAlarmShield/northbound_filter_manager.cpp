/*
 * Changes the northbound filter rules and tells the preprocessor what became of them. Adding,
 * deleting and updating share one path: take m_changeMutex, pass inLine, build the notices, let
 * the inherited method commit and bring the held list up to date, then fill the notices with what
 * was committed and send them. Building comes first so that a failure there still leaves
 * everything unchanged. The inherited methods call back into CheckRuleMax, which here limits alarm
 * rules and event rules separately.
 */
#include "fm/northbound_filter_manager.h"

#include <tuple>

#include "platform/base/trace.h"
#include "platform/host/events.h"
#include "src/fm/fmAlarmShield/operation.h"

namespace Zovoru {

// Statics of one source file are constructed in the order of their definitions and destroyed in
// reverse, so the mutex has to stay above the singleton that is built with it.
ACE_Thread_Mutex CNBAlmFilterMgr::m_ShieldManagerMutex;
Singleton<CNBAlmFilterMgr> CNBAlmFilterMgr::_instance{m_ShieldManagerMutex};

CNBAlmFilterMgr* CNBAlmFilterMgr::instance() {
  return _instance.get([](CNBAlmFilterMgr& made) { made.initialize(); });
}

void CNBAlmFilterMgr::destroy() {
  const FunctionTrace scope("CNBAlmFilterMgr::Destroy");
  _instance.destroy();
}

CNBAlmFilterMgr::CNBAlmFilterMgr() {
  const FunctionTrace scope("CNBAlmFilterMgr::CNBAlmFilterMgr");
}

int32_t CNBAlmFilterMgr::initialize() {
  constexpr const char* kOperation = "CNBAlmFilterMgr::initialize";
  const FunctionTrace scope(kOperation);
  // CheckRuleMax holds this limit against each category by itself, so alarm and event rules
  // together may reach twice this number.
  m_maxRuleNum = kMaxRulesPerCategory;
  return loadRules(kOperation, /*northbound=*/true);
}

int32_t CNBAlmFilterMgr::addNBAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                           const StringList& functionIds, uint32_t& failed) {
  traceInfo("CNBAlmFilterMgr::addNBAlmFiltRules, add start");
  // Held until the return, so that notices go out in the order of the commits. addAlmFiltRules
  // takes m_ShieldListMutex inside this lock and releases it before it returns; code that needs
  // both must take them in the same order.
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  // The notice is made before the commit, so that telling of it allocates nothing of ours.
  NameValueEvent notice;
  // run turns an exception from building the notice into a result code, at a point where no rule
  // has been written yet.
  const int32_t made = FilterRuleOperation{"CNBAlmFilterMgr::addNBAlmFiltRules"}.run([&] {
    notice = preprocessorNotice(Notice::NorthboundRulesAdded);
    return Result::Ok;
  });
  if (made != Result::Ok) return made;
  NameValueList added;
  const int32_t result = addAlmFiltRules(rules, functionIds, added, failed);
  // The answer of this second inLine is dropped, so that the caller gets the reason why the change
  // itself failed.
  if (result != Result::Ok) std::ignore = inLine();
  if (result == Result::Ok) {
    tellCommitted("CNBAlmFilterMgr::addNBAlmFiltRules", [&] {
      notice.Values.splice(notice.Values.end(), added);
      notifyPreprocessor(notice);
    });
  }
  return result;
}

// Has to run under m_changeMutex and before the change, because it collects the texts of the named
// rules as they are held now. A deleted rule could no longer supply its text afterwards.
int32_t CNBAlmFilterMgr::prepareNotices(const char* operation, const QzFMAlarmShieldAttrList& named,
                                        ChangeNotices& notices) const {
  return FilterRuleOperation{operation}.run([&] {
    notices = changeNotices(Notice::NorthboundRulesUpdated, Notice::NorthboundRulesDeleted,
                            heldFormsOf(named));
    return Result::Ok;
  });
}

int32_t CNBAlmFilterMgr::delNBAlmFiltRules(const QzFMAlarmShieldAttrList& rules,
                                           const StringList& functionIds, uint32_t& failed) {
  constexpr const char* kOperation = "CNBAlmFilterMgr::delNBAlmFiltRules";
  traceInfo("CNBAlmFilterMgr::delNBAlmFiltRules, delete start");
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  ChangeNotices notices;
  if (const int32_t made = prepareNotices(kOperation, rules, notices); made != Result::Ok) {
    return made;
  }
  QzFMAlarmShieldAttrList deleted;
  const int32_t result = delAlmFiltRules(rules, functionIds, deleted, failed);
  if (result != Result::Ok) std::ignore = inLine();
  // Done whatever the result is: the list of deleted rules decides what is told, so a batch that
  // fails in part still announces the rules that went. With none deleted the notice stays empty
  // and is not sent.
  takeTexts(notices.heldTexts, deleted, notices.deleted.Values);
  tellCommitted(kOperation, [&] { sendUnlessEmpty(notices.deleted); });
  return result;
}

int32_t CNBAlmFilterMgr::updateNBAlmFiltRules(QzFMAlarmShieldAttrList& rules,
                                              QzFMAlarmShieldAttrList& changed,
                                              const StringList& functionIds, uint32_t& failed) {
  constexpr const char* kOperation = "CNBAlmFilterMgr::updateNBAlmFiltRules";
  traceInfo("CNBAlmFilterMgr::updateNBAlmFiltRules, update start");
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  ChangeNotices notices;
  if (const int32_t made = prepareNotices(kOperation, rules, notices); made != Result::Ok) {
    return made;
  }
  UpdatedRules updated;  // What the caller's list holds already is not stored.
  // Each rule commits by itself, so an error here can come with finished work. If the second of
  // three rules fails, the result reports it, while the first and third are in updated.rewritten
  // and are announced and handed back.
  const int32_t result = updateHeldRules(rules, functionIds, updated, failed);
  if (result != Result::Ok) std::ignore = inLine();
  notices.updated.Values.splice(notices.updated.Values.end(), updated.rewrittenTexts);
  // Rules whose rows turned out to be deleted already have left the held list too, so they are
  // announced as deleted and not as updated.
  takeTexts(notices.heldTexts, updated.gone, notices.deleted.Values);
  tellCommitted(kOperation, [&] {
    sendUnlessEmpty(notices.updated);
    sendUnlessEmpty(notices.deleted);
  });
  changed.splice(changed.end(), updated.rewritten);
  return result;
}

int32_t CNBAlmFilterMgr::delMO(const std::string& fdn, int32_t& found, int32_t& processed) {
  traceInfo("CNBAlmFilterMgr::delMO NEFDN:%s", fdn);
  return removeObjectAndTell("CNBAlmFilterMgr::delMO", Notice::NorthboundRulesUpdated,
                             Notice::NorthboundRulesDeleted, fdn, found, processed);
}

// Reaching the limit is allowed, passing it is not: with a limit of 100, 98 held and 2 new alarm
// rules pass, 99 and 2 are refused. Alarms are checked first, so a list that breaks both limits
// gets the alarm result. For an update, held comes without the rules being rewritten, so none is
// counted twice.
int32_t CNBAlmFilterMgr::CheckRuleMax(const QzFMAlarmShieldAttrList& held,
                                      const QzFMAlarmShieldAttrList& newRules) const {
  int32_t heldAlarms = 0;
  int32_t heldEvents = 0;
  int32_t newAlarms = 0;
  int32_t newEvents = 0;
  GetAlmEventNum(held, heldAlarms, heldEvents);
  GetAlmEventNum(newRules, newAlarms, newEvents);
  if (heldAlarms + newAlarms > m_maxRuleNum) {
    traceError("CAlmFiltRuleMgrBase::CheckRuleMax, Alarm number reach Max [%d,%d]", newAlarms,
               heldAlarms);
    return Result::TooManyNorthboundAlarmRules;
  }
  if (heldEvents + newEvents > m_maxRuleNum) {
    traceError("CAlmFiltRuleMgrBase::CheckRuleMax, Event number reach Max [%d,%d]", newEvents,
               heldEvents);
    return Result::TooManyNorthboundEventRules;
  }
  return Result::Ok;
}

// Adds to the counters without resetting them, so the caller starts them at zero. A rule without a
// category condition, or with another category, counts against neither limit, and only the first
// value of the condition decides.
void CNBAlmFilterMgr::GetAlmEventNum(const QzFMAlarmShieldAttrList& rules, int32_t& alarms,
                                     int32_t& events) {
  for (const QzFMAlarmShieldAttr& rule : rules) {
    const FilterParam* condition = findCondition(rule.Params, RuleKey::Category);
    if (!condition) continue;
    // Neither a valid condition nor a loaded one is without a value.
    const int32_t category = leadingNumber(condition->Values.front());
    if (category == RecordType::Alarm) ++alarms;
    if (category == RecordType::Event) ++events;
  }
}

}  // namespace Zovoru
