// The shield rules that a synchronisation must know before it stores what a device reports.
#include <tuple>

#include "fm/filter_rule_engine.h"
#include "fm/filter_rule_store.h"
#include "platform/alarm/rule_keys.h"
#include "platform/alarm/rule_text.h"
#include "platform/host/shield_check.h"
#include "src/fm/fmSynchronize/run.h"

namespace Zovoru::SynRun {
namespace {

FMNameValue_t asNotice(const QzFMAlarmShieldAttr& rule) {
  std::string text;
  for (const FilterParam& condition : rule.Params) {
    if (condition.Name != RuleKey::Memo) text += writeRuleItem(condition);
  }
  return {LongToString(rule.FilterID), std::move(text)};
}

// The table, not the shield manager's list: that one stays short when the manager could not load.
int32_t readStoredRules(NameValueList& rules) {
  // Writers of rules hold it over their whole transaction.
  Read_Lock_Guard guard(CAlmFiltRuleMgrBase::m_ShieldListMutex);
  QzFMAlarmShieldPO store;
  std::ignore = store.init(/*northbound=*/false);
  QzFMAlarmShieldAttrList stored;
  if (const int32_t result = store.getFilterCond(stored, {}); result != Result::Ok) return result;
  for (const QzFMAlarmShieldAttr& rule : stored) rules.push_back(asNotice(rule));
  return Result::Ok;
}

}  // namespace

int32_t knowShieldRules() { return FMAlmShieldApiImpl::instance()->loadRules(readStoredRules); }

}  // namespace Zovoru::SynRun
