// What the redefinition manager checks before a change, and the checks that it offers the host.
#include <algorithm>
#include <limits>
#include <utility>

#include "fm/redefine_rules.h"
#include "platform/alarm/validity.h"
#include "platform/base/trace.h"
#include "platform/host/rights.h"
#include "src/fm/rule_config/redefine_failures.h"

namespace Zovoru {
namespace {

bool isOrWasWholeNetwork(const CAlarmRedefineAttr& rule, const RedefineAttrsById& stored) {
  const auto old = stored.find(rule.m_RuleID);
  return rule.m_IsAllNetwork || (old != stored.end() && old->second.m_IsAllNetwork);
}

int32_t codeOfMissingRule(int32_t operation) {
  if (operation == CAlarmRedefineMgr::kModify) return Result::NothingToUpdate;
  return operation == CAlarmRedefineMgr::kDelete ? Result::NothingToDelete : Result::Fail;
}

bool isViable(const CAlarmRedefineAttr& rule) {
  const size_t remarkLength = StringToWstring(rule.m_Remarks).size();
  if (CAlmValidCheck::isAlmLevelValid(rule.m_NewLevel) &&
      CAlmValidCheck::isAlmInfoValid(rule.m_AlarmInfo) &&
      remarkLength <= CAlarmRedefineMgr::kMaxRemarkCharacters) {
    return true;
  }
  traceError("rule not viable: ruleID(%d), alarmInfo[%d, %d], newLevel(%d), remark(%d)",
             rule.m_RuleID, rule.m_AlarmInfo.AlarmID, rule.m_AlarmInfo.NEType, rule.m_NewLevel,
             remarkLength);
  return false;
}

}  // namespace

int32_t CAlarmRedefineMgr::checkRoomFor(size_t newRules) {
  int32_t stored = 0;
  if (const int32_t read = m_table.getRuleNum(stored); read != Result::Ok) {
    traceError("CAlarmRedefineMgr::addAlarmRedefineAttrs, get rule num failed. lRet: %d", read);
    return read;
  }
  if (std::cmp_greater(static_cast<size_t>(stored) + newRules, m_iRuleMaxNum)) {
    traceInfo("CAlarmRedefineMgr::addAlarmRedefineAttrs, rule num is over limit.m_iRuleMaxNum:%d",
              m_iRuleMaxNum);
    return Result::TooManyRedefineRules;
  }
  if (const int32_t read = readHighestId(); read != Result::Ok) return read;
  // Ids are never given back, so they can run out; past the last one they would wrap round to
  // negative ids.
  if (std::cmp_greater(newRules, std::numeric_limits<int32_t>::max() - m_highestId)) {
    traceError("CAlarmRedefineMgr::addAlarmRedefineAttrs, no rule id is left after %d",
               m_highestId);
    return Result::TooManyRedefineRules;
  }
  return Result::Ok;
}

bool CAlarmRedefineMgr::readStoredForms(const RedefineAttrList& rules, RedefineAttrsById& stored,
                                        const Failures& failures) {
  const int32_t read = m_table.getStoredForms(rules, stored);
  if (read != Result::Ok) failures.recordToFailMap(rules, read);
  return read == Result::Ok;
}

int32_t CAlarmRedefineMgr::checkSuperUserGroup(const ClientOPInfo_t& client,
                                               const RedefineAttrList& rules,
                                               const RedefineAttrsById& stored,
                                               FailedKinds& failedKinds) {
  const FunctionTrace scope("CAlarmRedefineMgr::checkGroup");
  const bool superUser = CFMCallSMImpl::instance()->isInSuperUserGroup(client.Token) == Result::Ok;
  auto refused = std::ranges::find_if(rules, [&](const CAlarmRedefineAttr& rule) {
    traceInfo("modifyAlarmRedefineAttrs  m_RuleID %d", rule.m_RuleID);
    return !superUser && isOrWasWholeNetwork(rule, stored);
  });
  if (refused == rules.end()) return Result::Ok;
  for (; refused != rules.end(); ++refused) {
    addFailedInfo(failedKinds, refused->m_AlarmInfo, Result::NoWholeNetworkRight);
  }
  return Result::NoWholeNetworkRight;
}

void CAlarmRedefineMgr::dropMissing(OwnedRedefineAttrList& rules, const RedefineAttrsById& stored,
                                    const Failures& failures) {
  // A rewrite first deletes the stored form, so the rule itself is filed as a failed delete, while
  // its kind is filed as a failed update.
  rules.remove_if([&](const OwnedRedefineAttr& owned) {
    const bool missing = !stored.contains(owned.Rule.m_RuleID);
    if (missing) {
      addFailedInfo(failures.byKind, owned.Rule.m_AlarmInfo, Result::NothingToUpdate);
      failures.byRule[Result::NothingToDelete].push_back(owned.Rule);
    }
    return missing;
  });
}

void CAlarmRedefineMgr::dropWithoutTextForm(OwnedRedefineAttrList& rules, int32_t code,
                                            const Failures& failures) {
  rules.remove_if([&](const OwnedRedefineAttr& owned) {
    const bool breaksIt = !keepsItsTextForm(owned.Rule);
    if (breaksIt) failures.recordToFailMap(owned.Rule, code);
    return breaksIt;
  });
}

void CAlarmRedefineMgr::checkIsExist(int32_t operation, RedefineAttrList& rules,
                                     FailedKinds& failedKinds, FailedRedefineAttrs& failedRules) {
  const Failures failures{failedKinds, failedRules};
  Read_Lock_Guard guard(m_lock);
  RedefineAttrList missing;
  if (const int32_t read = m_table.checkExist(rules, missing); read != Result::Ok) {
    failures.recordToFailMap(std::exchange(rules, {}), read);
  }
  for (const CAlarmRedefineAttr& rule : missing) {
    failures.recordToFailMap(rule, codeOfMissingRule(operation));
    traceError("asn:not Exist redefine rule(id:%d,[%d,%d] newLevel[%d])", rule.m_RuleID,
               rule.m_AlarmInfo.AlarmID, rule.m_AlarmInfo.NEType, rule.m_NewLevel);
  }
}

void CAlarmRedefineMgr::checkRuleViable(RedefineAttrList& rules, StringList& strings,
                                        const std::list<std::set<std::string>>& fdnSets,
                                        RedefineAttrList& refused) {
  refused.clear();
  if (rules.empty() || fdnSets.empty()) {
    traceInfo("CAlarmRedefineMgr::checkRuleViable, lstAttr empty or lstParam empty");
    return;
  }
  auto nextRule = rules.begin();
  auto nextString = strings.begin();
  while (nextRule != rules.end() && nextString != strings.end()) {
    const auto rule = nextRule++;
    const auto string = nextString++;
    if (isViable(*rule) && keepsItsTextForm(*rule)) continue;
    refused.splice(refused.end(), rules, rule);
    strings.erase(string);
  }
}

}  // namespace Zovoru
