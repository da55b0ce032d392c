// How the alarm names and the device extension follow a change of redefinition rules.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "fm/redefine_rules.h"
#include "platform/base/memory.h"
#include "platform/base/trace.h"
#include "platform/host/services.h"
#include "platform/sql/exception.h"
#include "platform/sql/guard.h"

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

  void rename(const AlmExpList& base, AlarmInfo_t kind, const std::string& name) {
    entries.insert(entries.end(), base.size(), {kind, name});
    codes.insert(codes.end(), base.size(), NameChange::Redefined);
  }

  void tellDevice(AlarmInfo_t kind, const std::string& name) { notices.push_back({kind, name}); }
};

// The name of the first stored rule that renames each kind.
using Renamings = std::map<AlarmInfo_t, std::string>;

AlmExpList getOrigAlmName(const AlmExpList& entries, AlarmInfo_t kind) {
  AlmExpList found;
  std::ranges::copy_if(entries, std::back_inserter(found),
                       [&](const AlmExp_t& entry) { return entry.AlarmInfo == kind; });
  traceInfo("CAlmAttrOP::getOrigAlmName, almExpFinded size:%d", found.size());
  return found;
}

// Where the names in force are read: the stage that holds the buffer.
using NamesInForce = std::function<int32_t(AlarmInfo_t kind, std::string& name)>;

// Works out the names that follow each rule of a change, from the kinds' base names and what the
// stored rules still say.
class NameRebuild {
 public:
  NameRebuild(const AlmExpList& allBaseNames, Renamings stillRenaming, NamesInForce namesInForce)
      : m_allBaseNames(allBaseNames),
        m_stillRenaming(std::move(stillRenaming)),
        m_namesInForce(std::move(namesInForce)) {}

  NameChanges changes;

  void followAdd(const CAlarmRedefineAttr& rule) {
    const AlmExpList base = baseNamesOf(rule.m_AlarmInfo);
    if (base.empty()) return;
    if (rule.renames()) {
      changes.rename(base, rule.m_AlarmInfo, rule.m_NewName);
      changes.tellDevice(rule.m_AlarmInfo, rule.m_NewName);
    } else if (rule.m_Active) {
      traceInfo("CAlmAttrOP::buildExpListEx  m_NewName is empty");
    }
  }

  void followDelete(const CAlarmRedefineAttr& rule) { fallBack(rule.m_AlarmInfo, &rule); }

  // `old` is the rule as it stood. When it has left its kind, that kind loses it as by a delete.
  void followModify(const CAlarmRedefineAttr& rule, const CAlarmRedefineAttr* old) {
    if (old && old->m_AlarmInfo != rule.m_AlarmInfo) {
      followDelete(*old);
      old = nullptr;
    }
    const AlmExpList base = baseNamesOf(rule.m_AlarmInfo);
    if (base.empty()) return;
    if (!rule.renames()) {
      traceInfo("CAlmAttrOP::buildExpListEx  pit->m_Active:%d,pit->m_NewName is NULL",
                rule.m_Active);
      fallBack(rule.m_AlarmInfo, old);
      return;
    }
    // A rule on some NEs renames its kind as when it is added, so that the device, which hears of
    // the new name, and the buffer agree.
    const bool inForce = isInForce(rule.m_AlarmInfo, rule.m_NewName);
    if (!inForce) changes.rename(base, rule.m_AlarmInfo, rule.m_NewName);
    if (!inForce || !old || !old->renames() || old->m_NewName != rule.m_NewName) {
      changes.tellDevice(rule.m_AlarmInfo, rule.m_NewName);
    }
  }

 private:
  AlmExpList baseNamesOf(AlarmInfo_t kind) const {
    AlmExpList base = getOrigAlmName(m_allBaseNames, kind);
    if (base.empty()) {
      traceInfo(
          "CAlmAttrOP::buildExpListEx getOrigAlmName failed.origExpList size: %d, groupId %d "
          ",alarmId %d",
          m_allBaseNames.size(), kind.NEType, kind.AlarmID);
    }
    return base;
  }

  // A kind that a rule no longer renames keeps the name of another stored rule that renames it,
  // or else goes back to its base name.
  void fallBack(AlarmInfo_t kind, const CAlarmRedefineAttr* gone) {
    const AlmExpList base = baseNamesOf(kind);
    if (base.empty()) return;
    if (const auto other = m_stillRenaming.find(kind); other != m_stillRenaming.end()) {
      if (isInForce(kind, other->second)) return;
      changes.rename(base, kind, other->second);
      changes.tellDevice(kind, other->second);
      return;
    }
    const bool renamed = !isInForce(kind, base.front().Name);
    changes.keepBaseNames(base, NameChange::BackToBase);
    if (renamed || (gone && gone->renames())) changes.tellDevice(kind, base.front().Name);
  }

  bool isInForce(AlarmInfo_t kind, const std::string& name) const {
    std::string inForce;
    return m_namesInForce(kind, inForce) == Result::Ok && inForce == name;
  }

  const AlmExpList& m_allBaseNames;
  const Renamings m_stillRenaming;
  const NamesInForce m_namesInForce;
};

const CAlarmRedefineAttr* findById(const RedefineAttrList& rules, int32_t id) {
  const auto found = std::ranges::find(rules, id, &CAlarmRedefineAttr::m_RuleID);
  return found == rules.end() ? nullptr : &*found;
}

std::list<AlarmInfo_t> kindsOf(const RedefineAttrList& rules, const RedefineAttrList& oldRules) {
  std::list<AlarmInfo_t> kinds;
  for (const CAlarmRedefineAttr& rule : rules) {
    kinds.push_back(rule.m_AlarmInfo);
    if (const auto* old = findById(oldRules, rule.m_RuleID)) kinds.push_back(old->m_AlarmInfo);
  }
  return kinds;
}

// The base names of the kinds of the rules, and of the kinds that they leave.
AlmExpList getOrigAlarmExp(SAConnection& db, const RedefineAttrList& rules,
                           const RedefineAttrList& oldRules) {
  const std::list<AlarmInfo_t> kinds = kindsOf(rules, oldRules);
  AlmExpList entries;
  if (kinds.empty()) {
    traceInfo("buildExpList, no alarmName need update!");
    return entries;
  }
  CFMDBUtil::getAlarmExp(db, kinds, entries);
  traceInfo("after get alarmExp, size:%d,%d", kinds.size(), entries.size());
  return entries;
}

// Clients that hold names of an older version must learn that these changed, so the names change
// with the version or not at all.
void raiseVersion(SAConnection& db) {
  const int32_t raised = AlmExpVersionID::instance()->upgradeVersion(db);
  if (raised == Result::Ok) return;
  traceError("when setAlarmRedefineAttr, upgradeVersion fail, code is %d", raised);
  throw SAException("the version of the alarm names cannot be raised");
}

NameChanges buildExpListEx(int32_t operation, const RedefineAttrList& rules,
                           const RedefineAttrList& oldRules, const AlmExpList& allBaseNames,
                           Renamings stillRenaming, NamesInForce namesInForce) {
  NameRebuild rebuild(allBaseNames, std::move(stillRenaming), std::move(namesInForce));
  for (const CAlarmRedefineAttr& rule : rules) {
    if (operation == CAlarmRedefineMgr::kAdd) {
      rebuild.followAdd(rule);
    } else if (operation == CAlarmRedefineMgr::kDelete) {
      rebuild.followDelete(rule);
    } else if (operation == CAlarmRedefineMgr::kModify) {
      rebuild.followModify(rule, findById(oldRules, rule.m_RuleID));
    } else {
      traceError("CAlmAttrOP::buildExpListEx err operation type, %d!", operation);
    }
  }
  return std::move(rebuild.changes);
}

Renamings renamingsOf(const RedefineAttrList& stored) {
  Renamings renamings;
  for (const CAlarmRedefineAttr& rule : stored) {
    if (rule.renames()) renamings.try_emplace(rule.m_AlarmInfo, rule.m_NewName);
  }
  return renamings;
}

// Each rule as `stored` has it, where it has one.
RedefineAttrList formsOf(const RedefineAttrList& rules, const RedefineAttrsById& stored) {
  RedefineAttrList forms;
  for (const CAlarmRedefineAttr& rule : rules) {
    const auto found = stored.find(rule.m_RuleID);
    forms.push_back(found == stored.end() ? rule : found->second);
  }
  return forms;
}

int32_t sendNameEvents(const NameChanges& changes, const AlmExpList& held) {
  int32_t result = Result::Ok;
  auto code = changes.codes.begin();
  for (const AlmExp_t& entry : held) {
    result = CAlarmExpOperator::instance()->batchSendExpEvent(*code++, {entry});
  }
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
  RedefineAttrList done = rules;
  filterRedefineAttr(operation, done, failedKinds);
  // The rules are stored already, so the transaction holds their names alone.
  int32_t stored = Result::Ok;
  const NamedChange named = changeWithNames(operation, oldRules, {}, [&](const auto& alsoDo) {
    stored = withTransaction("CAlarmRedefineMgr::handleExpChangeEvent", Result::Fail,
                             [&](SAConnection& db) {
                               alsoDo(db, done);
                               return Result::Ok;
                             });
    return stored == Result::Ok ? done : RedefineAttrList{};
  });
  return stored == Result::Ok ? named.namesSent : stored;
}

int32_t CAlarmRedefineMgr::mergeRedefinedNameToAlmExp(const RedefineAttrList& rules) {
  return answeringOutOfMemory("CAlarmRedefineMgr::mergeRedefinedNameToAlmExp", [&]() -> int32_t {
    return CAlarmExpOperator::instance()->mergeRedefinedName(rules);
  });
}

void CAlarmRedefineMgr::filterRedefineAttr(int32_t operation, RedefineAttrList& rules,
                                           const FailedKinds& failedKinds) const {
  std::set<AlarmInfo_t> failed;
  for (const auto& [code, kinds] : failedKinds) failed.insert(kinds.begin(), kinds.end());
  const auto mayHaveFailed = [&](const auto& rule) { return failed.contains(rule.m_AlarmInfo); };
  RedefineAttrList doubtful;
  for (auto rule = rules.begin(); rule != rules.end();) {
    const auto next = std::next(rule);
    if (mayHaveFailed(*rule)) doubtful.splice(doubtful.end(), rules, rule);
    rule = next;
  }
  // A kind fails when one of its rules does; the table tells which of them took effect.
  RedefineAttrsById stored;
  if (doubtful.empty() || m_table.getStoredForms(doubtful, stored) != Result::Ok) return;
  for (const CAlarmRedefineAttr& rule : doubtful) {
    const auto found = stored.find(rule.m_RuleID);
    const bool tookEffect = operation == kDelete ? found == stored.end()
                                                 : found != stored.end() && found->second == rule;
    if (tookEffect) rules.push_back(rule);
  }
}

CAlarmRedefineMgr::NamedChange CAlarmRedefineMgr::changeWithNames(
    int32_t operation, const RedefineAttrList& oldRules, const RedefineAttrsById& storedForms,
    const TableChange& change) {
  std::optional<CAlarmExpOperator::Stage> stage(std::in_place, *CAlarmExpOperator::instance());
  const NamesInForce inForce = [&](AlarmInfo_t kind, std::string& name) {
    return stage->getAlarmName(kind, name);
  };
  NameChanges changes;
  const RedefineAttrList changedRules =
      change([&](SAConnection& db, const RedefineAttrList& changed) {
        if (stage->loaded() != Result::Ok) throw SAException("the alarm names cannot be read");
        changes = {};
        if (changed.empty()) return;
        const RedefineAttrList rules = formsOf(changed, storedForms);
        const AlmExpList allBaseNames = getOrigAlarmExp(db, rules, oldRules);
        const Renamings stillRenaming =
            renamingsOf(CAlarmRedefineTableOperator::readRenamingRules(db));
        changes = buildExpListEx(operation, rules, oldRules, allBaseNames, stillRenaming, inForce);
        if (changes.entries.empty()) return;
        stage->store(db, changes.entries);
        raiseVersion(db);
      });
  NamedChange named{formsOf(changedRules, storedForms)};
  traceInfo("after build Exp , size:%d, %d, %d, %d", named.done.size(), changes.entries.size(),
            changes.codes.size(), operation);
  if (named.done.empty()) return named;

  AlmExpList held;
  stage->putInForce(held);
  stage.reset();
  named.namesSent = sendNameEvents(changes, held);
  notifyRedefineChange(changes.notices);
  return named;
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
