// The redefinition manager's life cycle and its reads.
#include "fm/redefine_rules.h"

#include <algorithm>
#include <tuple>

#include "fm/redefine_forms.h"
#include "platform/base/memory.h"
#include "platform/base/trace.h"
#include "platform/host/forward_processes.h"
#include "platform/host/system_attributes.h"
#include "platform/tables/rule_relation.h"

namespace Zovoru {
namespace {

constexpr const char* kForwardProcessesKey = "/zelt/tarn/system/redefineforwardprocinfo";
constexpr auto kDefaultForwardProcesses =
    std::to_array<SProcInfo>({{{1024, 0, 0, 0}}, {{960, 0, 0, 0}}});

std::list<SProcInfo> forwardProcesses() {
  std::list<SProcInfo> processes;
  std::string text;
  if (CCentralCfg::instance()->getParamValue(kForwardProcessesKey, text) == Result::Ok) {
    processes = parseForwardProcInfo(text);
  }
  if (!processes.empty()) return processes;
  return {kDefaultForwardProcesses.begin(), kDefaultForwardProcesses.end()};
}

// Appends the owners of the rules. After a failure the rule whose owner is unknown is the last.
int32_t RedefineAttrList2ParamList(const char* operation, RedefineAttrList& rules,
                                   StringList& funcIds) {
  const FunctionTrace scope("CAlarmRedefineMgr::RedefineAttrList2ParamList");
  for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
    FuncRuleRelation_t relation;
    const int32_t result = CFuncRuleRelationMgr::instance()->queryRecordByRuleID(
        FuncType::Redefine, rule->m_RuleID, relation);
    if (result != Result::Ok) {
      traceError("%s, CFuncRuleRelationMgr queryRecordByRuleID siRet = [%d]", operation, result);
      rules.erase(std::next(rule), rules.end());
      return Result::Fail;
    }
    funcIds.push_back(std::move(relation.FuncID));
  }
  return Result::Ok;
}

}  // namespace

ACE_Thread_Mutex CAlarmRedefineMgr::m_instMutex;
Singleton<CAlarmRedefineMgr> CAlarmRedefineMgr::m_Instance{m_instMutex};

CAlarmRedefineMgr* CAlarmRedefineMgr::instance() { return m_Instance.get(); }

void CAlarmRedefineMgr::destroy() { m_Instance.destroy(); }

int32_t CAlarmRedefineMgr::init() {
  Write_Lock_Guard guard(m_lock);
  std::ignore = readHighestId();  // The next add tries again.
  m_iRuleMaxNum = CZeltSettingOP::instance()->getRedefineRuleNum();
  traceInfo("CAlarmRedefineMgr::init(), m_iRuleMaxNum:%d", m_iRuleMaxNum);
  m_forwardProcesses = forwardProcesses();
  return Result::Ok;
}

int32_t CAlarmRedefineMgr::readHighestId() {
  if (m_highestIdKnown) return Result::Ok;
  int32_t highest = 0;
  if (const int32_t read = m_table.getMaxRuleID(highest); read != Result::Ok) return read;
  m_highestId = std::max(highest, 0);
  m_highestIdKnown = true;
  return Result::Ok;
}

int32_t CAlarmRedefineMgr::getAlarmRedefineAttrs(const ClientOPInfo_t& /*client*/,
                                                 RedefineAttrList& rules, StringList& funcIds) {
  return answeringOutOfMemory("CAlarmRedefineMgr::getAlarmRedefineAttrs", [&]() -> int32_t {
    constexpr const char* kOperation = "CAlarmRedefineMgr::getAlarmRedefineAttrs";
    const FunctionTrace scope(kOperation);
    rules.clear();
    funcIds.clear();
    Read_Lock_Guard guard(m_lock);
    if (m_table.getAllAttr(rules) != Result::Ok) return Result::Fail;
    return RedefineAttrList2ParamList(kOperation, rules, funcIds);
  });
}

int32_t CAlarmRedefineMgr::getAlarmRedefineAttrs(const ClientOPInfo_t& /*client*/, AlarmInfo_t kind,
                                                 RedefineAttrList& rules, StringList& funcIds) {
  return answeringOutOfMemory("CAlarmRedefineMgr::getAlarmRedefineAttrs", [&]() -> int32_t {
    constexpr const char* kOperation = "CAlarmRedefineMgr::getAlarmRedefineAttrs pro";
    const FunctionTrace scope(kOperation);
    rules.clear();
    funcIds.clear();
    Read_Lock_Guard guard(m_lock);
    if (m_table.getAttrsOfKind(kind, rules) != Result::Ok) return Result::Fail;
    return RedefineAttrList2ParamList(kOperation, rules, funcIds);
  });
}

int32_t CAlarmRedefineMgr::getAlarmRedefineTable(NameValueList& pairs) {
  return answeringOutOfMemory("CAlarmRedefineMgr::getAlarmRedefineTable", [&]() -> int32_t {
    Read_Lock_Guard guard(m_lock);
    RedefineAttrList rules;
    if (m_table.getAllAttr(rules) != Result::Ok) return Result::Fail;
    for (const CAlarmRedefineAttr& rule : rules) pairs.push_back(transRedefineAttr2Str(rule));
    traceInfo("CAlarmRedefineMgr::getAlarmRedefineTable, attrList.size():%d", pairs.size());
    return Result::Ok;
  });
}

int32_t CAlarmRedefineMgr::getNEListFromMem(int32_t ruleId, AlarmInfo_t kind, StringList& fdns) {
  return answeringOutOfMemory("CAlarmRedefineMgr::getNEListFromMem", [&]() -> int32_t {
    Read_Lock_Guard guard(m_lock);
    RedefineAttrList rules;
    if (m_table.getAttrsOfKind(kind, rules) != Result::Ok) return Result::Fail;
    const auto rule = std::ranges::find(rules, ruleId, &CAlarmRedefineAttr::m_RuleID);
    if (rule != rules.end()) StrSet2List(rule->m_NEs, fdns);
    return Result::Ok;
  });
}

}  // namespace Zovoru
