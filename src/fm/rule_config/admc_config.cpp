/*
 * Reads and changes the stored set of ADMC rules, each a pair of NE type and alarm id, and tells
 * the preprocessor about changes. Queries read the table directly. Changes run one at a time under
 * a mutex: the notice is prepared, the table is written, and the notice is sent only if the write
 * succeeded. The public methods run inside a wrapper that answers when memory runs out.
 */
#include "fm/admc_config.h"

#include <algorithm>
#include <set>

#include "platform/base/memory.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/host/events.h"
#include "platform/tables/admc_table.h"

namespace Zovoru {
namespace {

using Kinds = std::list<AlarmInfo_t>;

// Both numbers end with a semicolon, the last one too: NE type 5 with alarm 12 becomes "5;12;".
NameValueList nameValueForm(const Kinds& rules) {
  NameValueList pairs;
  for (const auto& [neType, alarmId] : rules) {
    pairs.push_back({.Value = LongToString(neType) + ';' + LongToString(alarmId) + ';'});
  }
  return pairs;
}

// Appends to the result and keeps the order and any duplicates of the kinds. The first argument is
// the list to exclude. The set spares a scan of that list for each kind.
void appendThoseNotIn(const Kinds& others, const Kinds& kinds, Kinds& result) {
  const std::set lookUp(others.begin(), others.end());
  std::ranges::copy_if(kinds, std::back_inserter(result),
                       [&](AlarmInfo_t kind) { return !lookUp.contains(kind); });
}

// Made before the change's commit, so that telling of it after cannot fail the change.
NameValueEvent noticeOf(int32_t notice, const Kinds& rules) {
  NameValueEvent event = preprocessorNotice(notice);
  event.Values = nameValueForm(rules);
  return event;
}

// A failed notice is only traced, because the change is already stored and its result stands. The
// two counts serve the trace alone.
void sendListToFMPre(const NameValueEvent& notice, size_t added, size_t removed) {
  if (const int32_t sent = notifyPreprocessor(notice); sent != Result::Ok) {
    traceError("CADMCConfigMgr::manageADMCConfig sendListToFMPre failed.Rtn %d ", sent);
  }
  traceInfo("CADMCConfigMgr::manageADMCConfig: notifyADMCRulesChanged, %d add, %d delete", added,
            removed);
}

}  // namespace

// The mutex has to be defined before the singleton that takes it, since objects in one source file
// are initialised in the order of their definitions.
ACE_Thread_Mutex CADMCConfigMgr::m_instMutex;
Singleton<CADMCConfigMgr> CADMCConfigMgr::_instance{m_instMutex};

CADMCConfigMgr* CADMCConfigMgr::instance() { return _instance.get(); }

int32_t CADMCConfigMgr::getADMCAttrs(NameValueList& pairs) const {
  return answeringOutOfMemory("CADMCConfigMgr::getADMCAttrs", [&] {
    const FunctionTrace scope("CADMCConfigMgr::getADMCAttrs");
    // The rules are read into a local list first, so after a failure the caller's pairs are as
    // they were.
    Kinds rules;
    if (CADMCConfigTableOperator().getADMCConfigFromDB(rules) != Result::Ok) {
      traceError("CADMCConfigMgr::getADMCAttrs getADMCConfigFromDB failed");
      return Result::Fail;
    }
    pairs.splice(pairs.end(), nameValueForm(rules));
    return Result::Ok;
  });
}

// The caller's list is handed straight to the table operator, so its content should not be relied
// on after a failure.
int32_t CADMCConfigMgr::getADMCRules(Kinds& rules) const {
  return answeringOutOfMemory("CADMCConfigMgr::getADMCRules", [&] {
    const FunctionTrace scope("CADMCConfigMgr::getADMCRules");
    if (CADMCConfigTableOperator().getADMCConfigFromDB(rules) != Result::Ok) {
      traceError("CADMCConfigMgr::getADMCRules getADMCConfigFromDB failed");
      return Result::Fail;
    }
    return Result::Ok;
  });
}

int32_t CADMCConfigMgr::manageADMCConfig(int32_t operationType, const Kinds& rules,
                                         FailedKinds& failures) const {
  return answeringOutOfMemory("CADMCConfigMgr::manageADMCConfig", [&]() -> int32_t {
    const FunctionTrace scope("CADMCConfigMgr::manageADMCConfig");
    // Held from reading the stored rules until the notice is sent. Otherwise another change could
    // slip in between, and notices could leave in a different order than the writes. The two
    // getters do not take it.
    MutexGuard guard(m_changeMutex);
    if (operationType == kReplaceSet) return replaceSet(rules, failures);
    if (operationType == kAddRule) return addRule(rules, failures);
    traceError("CADMCConfigMgr::manageADMCConfig: operationType %d unsupported.", operationType);
    return Result::Fail;
  });
}

// The whole new set goes to the table and into the notice; the differences are only counted for
// the trace. They have to be found before the write, because afterwards the stored set would
// already be the new one. An empty set is accepted here.
int32_t CADMCConfigMgr::replaceSet(const Kinds& rules, FailedKinds& failures) {
  Kinds added;
  Kinds removed;
  if (getChangedADMCRule(rules, added, removed) != Result::Ok) {
    traceError("CADMCConfigMgr::manageADMCConfig: getChangedADMCRule failed.");
    return Result::Fail;
  }
  const NameValueEvent notice = noticeOf(Notice::ADMCSetReplaced, rules);
  const int32_t result = CADMCConfigTableOperator().manageADMCConfig(rules, failures);
  if (result == Result::Ok) sendListToFMPre(notice, added.size(), removed.size());
  return result;
}

int32_t CADMCConfigMgr::addRule(const Kinds& rules, FailedKinds& failures) {
  // Adding nothing is refused before the table is touched, unlike replacing the set with an empty
  // one.
  if (rules.empty()) return Result::InvalidInput;
  const NameValueEvent notice = noticeOf(Notice::ADMCRuleAdded, rules);
  const int32_t result = CADMCConfigTableOperator().addSingleADMCConfigRule(rules, failures);
  if (result == Result::Ok) sendListToFMPre(notice, 1, 0);
  return result;
}

// Both results are appended to, so they should start empty. With A and B stored and B and C
// requested, A ends up in removed and C in added.
int32_t CADMCConfigMgr::getChangedADMCRule(const Kinds& rules, Kinds& added, Kinds& removed) {
  const FunctionTrace scope("CADMCConfigMgr::getChangedADMCRule");
  Kinds stored;
  if (CADMCConfigTableOperator().getADMCConfigFromDB(stored) != Result::Ok) {
    traceError("CADMCConfigMgr::getChangedADMCRule getADMCConfigFromDB failed");
    return Result::Fail;
  }
  appendThoseNotIn(rules, stored, removed);
  appendThoseNotIn(stored, rules, added);
  return Result::Ok;
}

}  // namespace Zovoru
