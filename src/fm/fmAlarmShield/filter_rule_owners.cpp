#include "fm/filter_rule_engine.h"
#include "platform/base/result.h"
#include "platform/base/trace.h"

namespace Zovoru {

int32_t CAlmFiltRuleMgrBase::filterCond2ParamList(const QzFMAlarmShieldAttrList& rules,
                                                  StringList& functionIds) {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::filterCond2ParamList");
  for (const QzFMAlarmShieldAttr& rule : rules) {
    FuncRuleRelation_t row;
    const int32_t result =
        CFuncRuleRelationMgr::instance()->queryRecordByRuleID(FuncType::Shield, rule.FilterID, row);
    if (result != Result::Ok) {
      traceError(
          "CAlmFiltRuleMgrBase::filterCond2ParamList, CFuncRuleRelationMgr queryRecordByRuleID "
          "siRet = [%d]",
          result);
      return Result::Fail;
    }
    functionIds.push_back(row.FuncID);
  }
  return Result::Ok;
}

void CAlmFiltRuleMgrBase::createFuncRuleRelation(const QzFMAlarmShieldAttr& rule,
                                                 const std::string& functionId,
                                                 FuncRuleRelation_t& row) {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::createFuncRuleRelationList");
  row = {rule.FilterID, FuncType::Shield, functionId};
}

void CAlmFiltRuleMgrBase::createFuncRuleRelationList(const QzFMAlarmShieldAttrList& rules,
                                                     const StringList& functionIds,
                                                     FuncRuleRelationList& rows) {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::createFuncRuleRelationList");
  rows.clear();
  auto functionId = functionIds.begin();
  for (auto rule = rules.begin(); rule != rules.end() && functionId != functionIds.end(); ++rule) {
    rows.push_back({rule->FilterID, FuncType::Shield, *functionId++});
  }
}

void CAlmFiltRuleMgrBase::createDelFuncRuleRelation(const QzFMAlarmShieldAttr& rule,
                                                    FuncRuleRelation_t& row) {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::createDelFuncRuleRelationList");
  row.RuleID = rule.FilterID;
  row.FuncType = FuncType::Shield;
}

void CAlmFiltRuleMgrBase::createDelFuncRuleRelationList(const QzFMAlarmShieldAttrList& rules,
                                                        FuncRuleRelationList& rows) {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::createDelFuncRuleRelationList");
  rows.clear();
  for (const QzFMAlarmShieldAttr& rule : rules) rows.push_back({rule.FilterID, FuncType::Shield});
}

}  // namespace Zovoru
