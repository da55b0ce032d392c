// How the redefinition manager changes rules and tells the pre-processor.
#include <set>
#include <utility>

#include "fm/redefine_rules.h"
#include "platform/alarm/validity.h"
#include "platform/base/memory.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/host/events.h"
#include "src/fm/rule_config/redefine_failures.h"

namespace Zovoru {
namespace {

bool eachHasAnOwner(const RedefineAttrList& rules, const StringList& funcIds) {
  if (funcIds.size() >= rules.size()) return true;
  traceError("CAlarmRedefineMgr, %d function ids for %d rules", funcIds.size(), rules.size());
  return false;
}

OwnedRedefineAttrList withOwners(const RedefineAttrList& rules, const StringList& funcIds) {
  OwnedRedefineAttrList owned;
  auto funcId = funcIds.begin();
  for (const CAlarmRedefineAttr& rule : rules) owned.push_back({rule, *funcId++});
  return owned;
}

RedefineAttrList withoutOwners(const OwnedRedefineAttrList& owned) {
  RedefineAttrList rules;
  for (const OwnedRedefineAttr& each : owned) rules.push_back(each.Rule);
  return rules;
}

void appendApart(const OwnedRedefineAttrList& owned, RedefineAttrList& rules, StringList& funcIds) {
  for (const auto& [rule, funcId] : owned) {
    rules.push_back(rule);
    funcIds.push_back(funcId);
  }
}

RedefineAttrList storedFormsOf(const RedefineAttrList& rules, const RedefineAttrsById& stored) {
  RedefineAttrList forms;
  for (const CAlarmRedefineAttr& rule : rules) forms.push_back(stored.at(rule.m_RuleID));
  return forms;
}

// Two forms of one rule would each be stored and announced, and one of them lost.
bool namesARuleTwice(const RedefineAttrList& rules) {
  std::set<int32_t> ids;
  for (const CAlarmRedefineAttr& rule : rules) {
    if (!ids.insert(rule.m_RuleID).second) {
      traceError("CAlarmRedefineMgr::modifyAlarmRedefineAttrs, rule %d is named twice",
                 rule.m_RuleID);
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t CAlarmRedefineMgr::addAlarmRedefineAttrs(
    const ClientOPInfo_t& /*client*/, const RedefineAttrList& rules, const StringList& funcIds,
    FailedKinds& failedKinds, std::list<int32_t>& conflictingIds, RedefineAttrList& added,
    StringList& addedFuncIds, FailedRedefineAttrs& failedRules) {
  return answeringOutOfMemory("CAlarmRedefineMgr::addAlarmRedefineAttrs", [&]() -> int32_t {
    const FunctionTrace scope("CAlarmRedefineMgr::addAlarmRedefineAttrs");
    if (rules.empty()) return Result::Ok;
    if (!eachHasAnOwner(rules, funcIds)) return Result::Fail;
    const Failures failures{failedKinds, failedRules};
    Write_Lock_Guard guard(m_lock);
    if (const int32_t room = checkRoomFor(rules.size()); room != Result::Ok) {
      mergeFailures(failedRules, {{room, rules}});
      return room;
    }
    OwnedRedefineAttrList work = withOwners(rules, funcIds);
    dropWithoutTextForm(work, Result::InsertFailed, failures);
    dropConflicting(kAdd, work, conflictingIds, failures);
    if (work.empty()) return batchResult(failedKinds, rules.size());

    for (OwnedRedefineAttr& owned : work) owned.Rule.m_RuleID = ++m_highestId;
    const RedefineAttrList attempted = withoutOwners(work);
    RedefineAttrList refused;
    changeWithNames(kAdd, {}, {}, [&](const auto& alsoDo) {
      refused = m_table.addAlarmRedefineAttr(work, alsoDo);
      return withoutOwners(work);
    });
    failures.recordToFailMap(refused, Result::InsertFailed);
    appendApart(work, added, addedFuncIds);
    sendListToFMPre(Notice::RedefineRulesInForce, attempted);
    sendListToFMPre(Notice::RedefineRulesWithdrawn, refused);
    return batchResult(failedKinds, rules.size());
  });
}

// `oldRules` stays for the exported signature, unused: the stored forms, read under the lock, say
// what each rule was, since the client's copy may be out of date.
int32_t CAlarmRedefineMgr::modifyAlarmRedefineAttrs(
    const ClientOPInfo_t& client, const RedefineAttrList& rules, const StringList& funcIds,
    uint32_t ruleCount, FailedKinds& failedKinds, std::list<int32_t>& conflictingIds,
    const RedefineAttrList& /*oldRules*/, RedefineAttrList& rewritten, StringList& rewrittenFuncIds,
    FailedRedefineAttrs& failedRules) {
  return answeringOutOfMemory("CAlarmRedefineMgr::modifyAlarmRedefineAttrs", [&]() -> int32_t {
    const FunctionTrace scope("CAlarmRedefineMgr::modifyAlarmRedefineAttrs");
    if (rules.empty()) return Result::Ok;
    if (!eachHasAnOwner(rules, funcIds)) return Result::Fail;
    const Failures failures{failedKinds, failedRules};
    Write_Lock_Guard guard(m_lock);
    RedefineAttrsById stored;
    if (!readStoredForms(rules, stored, failures)) return Result::Fail;
    if (checkSuperUserGroup(client, rules, stored, failedKinds) != Result::Ok) {
      traceInfo("modifyAlarmRedefineAttrs  checkGroup NO right.");
      return Result::Fail;
    }
    if (namesARuleTwice(rules)) {
      failures.recordToFailMap(rules, Result::RuleConflict);
      return batchResult(failedKinds, ruleCount);
    }
    OwnedRedefineAttrList work = withOwners(rules, funcIds);
    dropWithoutTextForm(work, Result::UpdateFailed, failures);
    dropConflicting(kModify, work, conflictingIds, failures);
    dropMissing(work, stored, failures);
    if (work.empty()) return batchResult(failedKinds, ruleCount);

    rewrite(work, stored, failures);
    appendApart(work, rewritten, rewrittenFuncIds);
    return batchResult(failedKinds, ruleCount);
  });
}

// `funcIds` and `oldRules` stay for the exported signature, unused: a rule goes with its owner by
// its id, and its stored form says what it was.
int32_t CAlarmRedefineMgr::delAlarmRedefineAttrs(const ClientOPInfo_t& client,
                                                 const RedefineAttrList& rules,
                                                 const StringList& /*funcIds*/,
                                                 FailedKinds& failedKinds, uint32_t ruleCount,
                                                 const RedefineAttrList& /*oldRules*/,
                                                 FailedRedefineAttrs& failedRules) {
  return answeringOutOfMemory("CAlarmRedefineMgr::delAlarmRedefineAttrs", [&]() -> int32_t {
    const FunctionTrace scope("CAlarmRedefineMgr::delAlarmRedefineAttrs");
    if (rules.empty()) return Result::Ok;
    const Failures failures{failedKinds, failedRules};
    Write_Lock_Guard guard(m_lock);
    RedefineAttrsById stored;
    if (!readStoredForms(rules, stored, failures)) return Result::Fail;
    if (checkSuperUserGroup(client, rules, stored, failedKinds) != Result::Ok) {
      traceInfo("CAlarmRedefineMgr::delAlarmRedefineAttrs: checkGroup NO right.");
      return Result::Fail;
    }
    RedefineAttrList work = rules;
    FailedRedefineAttrs failed;
    // Only the id of the client's copy is known to be right.
    const RedefineAttrList deleted = changeWithNames(kDelete, {}, stored, [&](const auto& alsoDo) {
                                       failed = m_table.delAlarmRedefineAttr(work, alsoDo);
                                       return work;
                                     }).done;
    for (const auto& [code, rulesWithCode] : failed) failures.recordToFailMap(rulesWithCode, code);
    sendListToFMPre(Notice::RedefineRulesWithdrawn, deleted);
    return batchResult(failedKinds, ruleCount);
  });
}

int32_t CAlarmRedefineMgr::delMO(const std::string& given) {
  return answeringOutOfMemory("CAlarmRedefineMgr::delMO", [&]() -> int32_t {
    const FunctionTrace scope("CAlarmRedefineMgr::delMO");
    const std::string fdn = asStoredName(given);  // As rules name it.
    if (!CAlmValidCheck::namesOneObject(fdn)) {
      traceInfo("CAlarmRedefineMgr::delMO, \"%s\" names no object", fdn);
      return Result::Ok;
    }
    Write_Lock_Guard guard(m_lock);
    int32_t result = Result::Ok;
    changeWithNames(kDelete, {}, {}, [&](const auto& alsoDo) {
      RedefineAttrList deleted;
      result = m_table.delByNE(fdn, deleted, alsoDo);
      return deleted;
    });
    if (result != Result::Ok) return Result::Fail;
    sendStringToFMPre(Notice::RedefineNERemoved, fdn);
    return Result::Ok;
  });
}

void CAlarmRedefineMgr::rewrite(OwnedRedefineAttrList& rules, const RedefineAttrsById& stored,
                                const Failures& failures) {
  const RedefineAttrList attempted = withoutOwners(rules);
  RedefineAttrList refused;
  // The stored forms, not the client's, say what each rule renamed.
  changeWithNames(kModify, storedFormsOf(attempted, stored), {}, [&](const auto& alsoDo) {
    refused = m_table.modifyAlarmRedefineAttr(rules, alsoDo);
    return withoutOwners(rules);
  });
  failures.recordToFailMap(refused, Result::UpdateFailed);

  sendListToFMPre(Notice::RedefineRulesWithdrawn, attempted);
  sendListToFMPre(Notice::RedefineRulesInForce, attempted);
  sendListToFMPre(Notice::RedefineRulesWithdrawn, refused);
  sendListToFMPre(Notice::RedefineRulesInForce, storedFormsOf(refused, stored));
}

void CAlarmRedefineMgr::dropConflicting(int32_t operation, OwnedRedefineAttrList& rules,
                                        std::list<int32_t>& conflictingIds,
                                        const Failures& failures) {
  RedefineAttrList conflicting;
  const int32_t checked =
      m_table.checkConflict(operation == kModify, rules, conflicting, conflictingIds);
  if (checked != Result::Ok) {
    failures.recordToFailMap(withoutOwners(std::exchange(rules, {})), checked);
  }
  failures.recordToFailMap(conflicting, Result::RuleConflict);
}

int32_t CAlarmRedefineMgr::sendListToFMPre(int32_t notice, const RedefineAttrList& rules) {
  const FunctionTrace scope("CAlarmRedefineMgr::sendListToFMPre");
  if (rules.empty()) return Result::Ok;
  NameValueList pairs;
  for (const CAlarmRedefineAttr& rule : rules) pairs.push_back(transRedefineAttr2Str(rule));
  return notifyPreprocessor(notice, pairs);
}

int32_t CAlarmRedefineMgr::sendStringToFMPre(int32_t notice, const std::string& text) {
  const FunctionTrace scope("CAlarmRedefineMgr::sendStringToFMPre");
  return notifyPreprocessor(notice, {{.Value = text}});
}

}  // namespace Zovoru
