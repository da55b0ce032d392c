/*
 * Changes the shield rules and tells the preprocessor, with an extra event for the entries that
 * changed rules release. Adding, deleting and updating each hold m_changeMutex from before inLine
 * until the notices are sent. Deleting and updating first record, for the rules as held, their
 * texts and what each would release; after the commits they pick out the parts that belong to
 * rules really changed. The commits and the held list are the work of the inherited methods.
 */
#include "fm/shield_rule_manager.h"

#include <tuple>

#include "platform/base/trace.h"
#include "platform/host/events.h"
#include "src/fm/fmAlarmShield/operation.h"

namespace Zovoru {
namespace {

constexpr const char* kOwnAlarmsReleasedEvent = "OMC_SHIELD_RULE_DEL";
constexpr int32_t kOwnAlarmsReleasedKind = 1;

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
  // Covers the telling as well as the change, so that two additions cannot announce their rules in
  // the opposite order of their commits.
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
  // failed is set once storing begins; a refusal before that leaves the caller's value as it was.
  // The texts in added arrive only on success.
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

// The notices of an update or a deletion, made before its commits.
struct QzFMAlarmShieldManager::Notices {
  ChangeNotices changes{};
  // Kept apart for each rule id, because it is not known before the commits which of the named
  // rules will change. Only the entries of those that did are moved on to released.
  std::map<int32_t, NameValueList> releasedBy{};
  NameValueEvent released{};
};

int32_t QzFMAlarmShieldManager::prepareNotices(const char* operation,
                                               const QzFMAlarmShieldAttrList& named,
                                               Notices& notices) const {
  return FilterRuleOperation{operation}.run([&] {
    // Taken once and used for both the texts and the released entries, so that the two describe
    // the same state of the rules.
    const QzFMAlarmShieldAttrList held = heldFormsOf(named);
    notices.changes = changeNotices(Notice::ShieldRulesUpdated, Notice::ShieldRulesDeleted, held);
    notices.releasedBy = releasedByEach(held);
    // The values start empty and are filled after the commits from releasedBy.
    notices.released = {kNameValueSourceClass, kOwnAlarmsReleasedEvent, kOwnAlarmsReleasedKind, {}};
    return Result::Ok;
  });
}

int32_t QzFMAlarmShieldManager::delAlarmShieldAttr(const QzFMAlarmShieldAttrList& rules,
                                                   const StringList& functionIds,
                                                   uint32_t& failed) {
  constexpr const char* kOperation = "QzFMAlarmShieldManager::delAlarmShieldAttr";
  traceInfo("QzFMAlarmShieldManager::delAlarmShieldAttr:delete begin.");
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  Notices notices;
  if (const int32_t made = prepareNotices(kOperation, rules, notices); made != Result::Ok) {
    return made;
  }
  QzFMAlarmShieldAttrList deleted;
  const int32_t result = delAlmFiltRules(rules, functionIds, deleted, failed);
  if (result != Result::Ok) std::ignore = inLine();
  // The released event below is sent without a check for emptiness, so without this return a
  // deletion that removed nothing would still send one.
  if (deleted.empty()) return result;

  takeTexts(notices.changes.heldTexts, deleted, notices.changes.deleted.Values);
  takeReleased(notices.releasedBy, deleted, notices.released.Values);
  // Has to follow the last takeReleased, since it works on the entries of all the rules together:
  // two deleted rules may release the same one.
  releasedOnce(notices.released.Values);
  tellCommitted(kOperation, [&] {
    sendUnlessEmpty(notices.changes.deleted);
    // The deletion is committed by now, so the outcome of sending does not alter the result.
    std::ignore = notifyPreprocessor(notices.released);
  });
  return result;
}

int32_t QzFMAlarmShieldManager::updataAlarmShieldAttr(QzFMAlarmShieldAttrList& rules,
                                                      QzFMAlarmShieldAttrList& changed,
                                                      const StringList& functionIds,
                                                      uint32_t& failed) {
  constexpr const char* kOperation = "QzFMAlarmShieldManager::updataAlarmShieldAttr";
  traceInfo("QzFMAlarmShieldManager::updataAlarmShieldAttr:update begin.");
  MutexGuard change(m_changeMutex);
  if (const int32_t read = inLine(); read != Result::Ok) return read;
  Notices notices;
  if (const int32_t made = prepareNotices(kOperation, rules, notices); made != Result::Ok) {
    return made;
  }
  UpdatedRules updated;  // What the caller's list holds already is not stored.
  const int32_t result = updateHeldRules(rules, functionIds, updated, failed);
  if (result != Result::Ok) std::ignore = inLine();
  // Tests what was done and not the result: an update that failed for some rules goes on to
  // announce the others. When nothing was rewritten or gone there is also nothing to add to the
  // caller's list.
  if (updated.rewritten.empty() && updated.gone.empty()) return result;

  notices.changes.updated.Values.splice(notices.changes.updated.Values.end(),
                                        updated.rewrittenTexts);
  takeTexts(notices.changes.heldTexts, updated.gone, notices.changes.deleted.Values);
  // What is released depends on the rule as it was, so this goes by the forms held before the
  // update, not the rewritten ones. A rule named twice in one call is in before once, with the
  // form held when the call began.
  takeReleased(notices.releasedBy, updated.before, notices.released.Values);
  takeReleased(notices.releasedBy, updated.gone, notices.released.Values);
  releasedOnce(notices.released.Values);
  tellCommitted(kOperation, [&] {
    sendUnlessEmpty(notices.changes.updated);
    sendUnlessEmpty(notices.changes.deleted);
    std::ignore = notifyPreprocessor(notices.released);
  });
  // These nodes are copies made before the commits. The held list has nodes of its own, so the
  // caller may alter its list without touching the rules in force.
  changed.splice(changed.end(), updated.rewritten);
  return result;
}

// Hands over the two change notices only; the released event that deleting and updating send is
// not built here.
int32_t QzFMAlarmShieldManager::delMO(const std::string& fdn, int32_t& found, int32_t& processed) {
  traceInfo("QzFMAlarmShieldManager::delMO NEFDN:%s", fdn);
  return removeObjectAndTell("QzFMAlarmShieldManager::delMO", Notice::ShieldRulesUpdated,
                             Notice::ShieldRulesDeleted, fdn, found, processed);
}

}  // namespace Zovoru
