// How the alarm names and the device extension follow a change of redefinition rules.
#include <algorithm>

#include "fm/redefine_rules.h"
#include "platform/base/trace.h"
#include "platform/host/services.h"

namespace Zovoru {
namespace {

struct NameChanges {
  AlmExpList entries;
  std::list<int32_t> codes;  // One for each entry.
  std::list<RedefineInfo_t> notices;

  void keepBaseNames(const AlmExpList& base, int32_t code) {
    entries.insert(entries.end(), base.begin(), base.end());
    codes.insert(codes.end(), base.size(), code);
  }

  void rename(const AlmExpList& base, const CAlarmRedefineAttr& rule) {
    entries.insert(entries.end(), base.size(), {rule.m_AlarmInfo, rule.m_NewName});
    codes.insert(codes.end(), base.size(), NameChange::Redefined);
  }

  void tellDevice(const CAlarmRedefineAttr& rule, const std::string& name) {
    notices.push_back({rule.m_AlarmInfo, name});
  }
};

void filterRedefineAttr(RedefineAttrList& rules, const FailedKinds& failedKinds) {
  std::set<AlarmInfo_t> failed;
  for (const auto& [code, kinds] : failedKinds) failed.insert(kinds.begin(), kinds.end());
  rules.remove_if([&](const auto& rule) { return failed.contains(rule.m_AlarmInfo); });
}

AlmExpList getOrigAlarmExp(const RedefineAttrList& rules) {
  if (rules.empty()) {
    traceInfo("buildExpList, no alarmName need update!");
    return {};
  }
  std::list<AlarmInfo_t> kinds;
  for (const CAlarmRedefineAttr& rule : rules) kinds.push_back(rule.m_AlarmInfo);
  AlmExpList entries;
  if (CFMDBUtil::getAlarmExp(kinds, entries) != Result::Ok) return {};
  traceInfo("after get alarmExp, size:%d,%d", kinds.size(), entries.size());
  return entries;
}

AlmExpList getOrigAlmName(const AlmExpList& entries, const CAlarmRedefineAttr& rule) {
  AlmExpList found;
  std::ranges::copy_if(entries, std::back_inserter(found),
                       [&](const AlmExp_t& entry) { return entry.AlarmInfo == rule.m_AlarmInfo; });
  traceInfo("CAlmAttrOP::getOrigAlmName, almExpFinded size:%d", found.size());
  return found;
}

void followAdd(const CAlarmRedefineAttr& rule, const AlmExpList& base, NameChanges& changes) {
  if (rule.renames()) {
    changes.rename(base, rule);
    changes.tellDevice(rule, rule.m_NewName);
  } else if (rule.m_Active) {
    traceInfo("CAlmAttrOP::buildExpListEx  m_NewName is empty");
  }
}

void followDelete(const CAlarmRedefineAttr& rule, const AlmExpList& base, NameChanges& changes) {
  changes.keepBaseNames(base, NameChange::BackToBase);
  if (rule.renames()) changes.tellDevice(rule, base.front().Name);
}

void tellDeviceOfModify(const CAlarmRedefineAttr& rule, const RedefineAttrList& oldRules,
                        const AlmExpList& base, NameChanges& changes) {
  const auto old = std::ranges::find(oldRules, rule.m_AlarmInfo, &CAlarmRedefineAttr::m_AlarmInfo);
  if (old == oldRules.end()) return;
  if (rule.renames() && (!old->m_Active || old->m_NewName != rule.m_NewName)) {
    changes.tellDevice(rule, rule.m_NewName);
  } else if (old->renames() && !rule.renames()) {
    changes.tellDevice(rule, base.front().Name);
  }
}

bool hasItsNameInForce(const CAlarmRedefineAttr& rule) {
  std::string inForce;
  return CAlarmExpOperator::instance()->getAlarmName(rule.m_AlarmInfo, inForce) == Result::Ok &&
         inForce == rule.m_NewName;
}

void followModify(const CAlarmRedefineAttr& rule, const AlmExpList& base, NameChanges& changes) {
  if (!rule.renames()) {
    changes.keepBaseNames(base, NameChange::BackToBase);
    traceInfo("CAlmAttrOP::buildExpListEx  pit->m_Active:%d,pit->m_NewName is NULL", rule.m_Active);
    return;
  }
  if (hasItsNameInForce(rule)) return;
  if (rule.m_IsAllNetwork) {
    changes.rename(base, rule);
  } else {
    changes.keepBaseNames(base, NameChange::Redefined);
  }
}

NameChanges buildExpListEx(int32_t operation, const RedefineAttrList& rules,
                           const RedefineAttrList& oldRules) {
  const AlmExpList allBaseNames = getOrigAlarmExp(rules);
  NameChanges changes;
  for (const CAlarmRedefineAttr& rule : rules) {
    const AlmExpList base = getOrigAlmName(allBaseNames, rule);
    if (base.empty()) {
      traceInfo(
          "CAlmAttrOP::buildExpListEx getOrigAlmName failed.origExpList size: %d, groupId %d "
          ",alarmId %d",
          allBaseNames.size(), rule.m_AlarmInfo.NEType, rule.m_AlarmInfo.AlarmID);
    } else if (operation == CAlarmRedefineMgr::kAdd) {
      followAdd(rule, base, changes);
    } else if (operation == CAlarmRedefineMgr::kDelete) {
      followDelete(rule, base, changes);
    } else if (operation == CAlarmRedefineMgr::kModify) {
      tellDeviceOfModify(rule, oldRules, base, changes);
      followModify(rule, base, changes);
    } else {
      traceError("CAlmAttrOP::buildExpListEx err operation type, %d!", operation);
    }
  }
  return changes;
}

int32_t publishNames(const NameChanges& changes) {
  if (changes.entries.empty()) return Result::Ok;
  CAlarmExpOperator& names = *CAlarmExpOperator::instance();
  AlmExpList held;
  const int32_t updated = names.updateExpListToBuffer(changes.entries, held);
  if (updated != Result::Ok) return updated;

  int32_t result = AlmExpVersionID::instance()->upgradeVersion();
  if (result != Result::Ok) {
    traceError("when setAlarmRedefineAttr, upgradeVersion fail, code is %d", result);
  }
  auto code = changes.codes.begin();
  for (const AlmExp_t& entry : held) result = names.batchSendExpEvent(*code++, {entry});
  if (result != Result::Ok) {
    traceError("CAlmAttrOP::setAlarmRedefineAttr, batchSendExpEvent update fail!");
  }
  return result;
}

}  // namespace

int32_t CAlarmRedefineMgr::handleExpChangeEvent(int32_t operation, const RedefineAttrList& rules,
                                                const FailedKinds& failedKinds,
                                                const RedefineAttrList& oldRules) {
  Write_Lock_Guard guard(m_lock);
  return rebuildNames(operation, rules, failedKinds, oldRules);
}

int32_t CAlarmRedefineMgr::mergeRedefinedNameToAlmExp(const RedefineAttrList& rules) {
  return CAlarmExpOperator::instance()->mergeRedefinedName(rules);
}

int32_t CAlarmRedefineMgr::rebuildNames(int32_t operation, RedefineAttrList rules,
                                        const FailedKinds& failedKinds,
                                        const RedefineAttrList& oldRules) {
  filterRedefineAttr(rules, failedKinds);
  const NameChanges changes = buildExpListEx(operation, rules, oldRules);
  traceInfo("after build Exp , size:%d, %d, %d, %d", rules.size(), changes.entries.size(),
            changes.codes.size(), operation);
  const int32_t result = publishNames(changes);
  notifyRedefineChange(changes.notices);
  return result;
}

void CAlarmRedefineMgr::notifyRedefineChange(const std::list<RedefineInfo_t>& notices) const {
  const FunctionTrace scope(" CAlarmRedefineMgr::notifyRedefineChange");
  if (notices.empty()) {
    traceInfo("CAlarmRedefineMgr::notifyRedefineChange lstRedefineInfo is empty. ");
    return;
  }
  const auto extension = PluginManager::Instance()->getSpecialExtension(kTrapProbeExtension);
  if (!extension) {
    traceInfo("CAlarmRedefineMgr::notifyRedefineChange oDevExtension is null ");
    return;
  }
  auto* listener = dynamic_cast<FMExecutableExtension*>(extension.get());
  if (!listener) {
    traceInfo("CAlarmRedefineMgr::notifyRedefineChange oBriskDevBusine is null ");
    return;
  }
  callHost("CAlarmRedefineMgr::notifyRedefineChange", Result::Fail,
           [&](auto&) { return listener->onRedefineChange(m_forwardProcesses, notices); });
}

}  // namespace Zovoru
