#include "fm/filter_rule_engine.h"

#include <algorithm>
#include <tuple>

#include "platform/alarm/rule_text.h"
#include "platform/host/events.h"
#include "platform/host/shield_check.h"
#include "src/fm/fmAlarmShield/conditions.h"
#include "src/fm/fmAlarmShield/operation.h"

namespace Zovoru {

RW_Lock CAlmFiltRuleMgrBase::m_ShieldListMutex;

CAlmFiltRuleMgrBase::CAlmFiltRuleMgrBase() {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::CAlmFiltRuleMgrBase");
}

int32_t CAlmFiltRuleMgrBase::loadRules(const char* operation, bool northbound) {
  return FilterRuleOperation{"queryAlarmShieldAttr"}.run([&] {
    auto store = std::make_unique<QzFMAlarmShieldPO>();
    store->init(northbound);
    // Nobody else knows this list yet; the lock only keeps writers off the tables.
    Read_Lock_Guard guard(m_ShieldListMutex);
    if (const int32_t result = store->getFilterCond(m_ShieldList, {}); result != Result::Ok) {
      traceError("%s result = [%d]", operation, result);
      return Result::Fail;
    }
    traceInfo("%s m_ShieldList size=%d", operation, m_ShieldList.size());
    m_alarmShieldDB = std::move(store);
    return Result::Ok;
  });
}

// The check of synchronisations is told to read its rules again too.
int32_t CAlmFiltRuleMgrBase::inLine() const {
  return m_tables.inLine([this] {
    return FilterRuleOperation{"CAlmFiltRuleMgrBase::inLine"}.run([this] {
      if (!m_alarmShieldDB) return Result::Fail;
      QzFMAlarmShieldAttrList stored;
      {
        Write_Lock_Guard guard(m_ShieldListMutex);
        const int32_t result = m_alarmShieldDB->getFilterCond(stored, {});
        if (result != Result::Ok) return result;
        const_cast<QzFMAlarmShieldAttrList&>(m_ShieldList).swap(stored);
      }
      // Outside the list's lock: the check takes it while it loads under its own.
      FMAlmShieldApiImpl::instance()->missedNotice();
      return Result::Ok;
    });
  });
}

int32_t CAlmFiltRuleMgrBase::queryAlarmShieldAttr(QzFMAlarmShieldAttrList& rules,
                                                  StringList& functionIds) const {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::queryFilterAttr");
  return FilterRuleOperation{"CAlmFiltRuleMgrBase::queryAlarmShieldAttr"}.run([&] {
    if (const int32_t read = inLine(); read != Result::Ok) return read;
    // The owners are read under the lock too: a writer holds it until both the tables and the
    // held list show its change, so the listing is of one moment.
    Read_Lock_Guard guard(m_ShieldListMutex);
    rules.insert(rules.end(), m_ShieldList.begin(), m_ShieldList.end());
    const int32_t result = filterCond2ParamList(rules, functionIds);
    if (result != Result::Ok) {
      traceError("CAlmFiltRuleMgrBase::queryAlarmShieldAttr, filterCond2ParamList result = [%d]",
                 result);
      return result;
    }
    if (m_alarmShieldDB) return Result::Ok;
    traceError("CAlmFiltRuleMgrBase::queryAlarmShieldAttr, the rules were not loaded");
    return Result::Fail;
  });
}

int32_t CAlmFiltRuleMgrBase::queryAlarmShieldNameValue(NameValueList& nameValues) const {
  const FunctionTrace scope("CAlmFiltRuleMgrBase::queryAlarmShieldNameValue");
  return FilterRuleOperation{"CAlmFiltRuleMgrBase::queryAlarmShieldNameValue"}.run([&] {
    Read_Lock_Guard guard(m_ShieldListMutex);
    ShieldList2NameValue(m_ShieldList, nameValues);
    if (m_alarmShieldDB) return Result::Ok;
    traceError("CAlmFiltRuleMgrBase::queryAlarmShieldNameValue, ValueList result = [%d]",
               Result::Fail);
    return Result::Fail;
  });
}

int32_t CAlmFiltRuleMgrBase::readStoredNameValues(bool northbound, NameValueList& nameValues) {
  return FilterRuleOperation{"CAlmFiltRuleMgrBase::readStoredNameValues"}.run([&] {
    QzFMAlarmShieldAttrList stored;
    {
      // Writers hold it over their whole transaction.
      Read_Lock_Guard guard(m_ShieldListMutex);
      QzFMAlarmShieldPO store;
      std::ignore = store.init(northbound);  // It always succeeds.
      if (const int32_t result = store.getFilterCond(stored, {}); result != Result::Ok) {
        return result;
      }
    }
    ShieldList2NameValue(stored, nameValues);
    return Result::Ok;
  });
}

int32_t CAlmFiltRuleMgrBase::ShieldList2NameValue(const QzFMAlarmShieldAttrList& rules,
                                                  NameValueList& nameValues) {
  for (const QzFMAlarmShieldAttr& rule : rules) {
    std::string text;
    for (const FilterParam& condition : rule.Params) {
      if (condition.Name != RuleKey::Memo) text += writeRuleItem(condition);
    }
    nameValues.push_back({LongToString(rule.FilterID), std::move(text)});
  }
  return Result::Ok;
}

QzFMAlarmShieldAttrList CAlmFiltRuleMgrBase::heldFormsOf(
    const QzFMAlarmShieldAttrList& named) const {
  QzFMAlarmShieldAttrList held;
  Read_Lock_Guard guard(m_ShieldListMutex);
  for (const QzFMAlarmShieldAttr& rule : named) {
    const QzFMAlarmShieldAttr* found = findHeld(rule.FilterID);
    held.push_back(found ? *found : QzFMAlarmShieldAttr{rule.FilterID});
  }
  return held;
}

CAlmFiltRuleMgrBase::ChangeNotices CAlmFiltRuleMgrBase::changeNotices(
    int32_t updatedKind, int32_t deletedKind, const QzFMAlarmShieldAttrList& held) {
  ChangeNotices notices{preprocessorNotice(updatedKind), preprocessorNotice(deletedKind)};
  for (const QzFMAlarmShieldAttr& rule : held) {
    NameValueList& text = notices.heldTexts[rule.FilterID];
    if (text.empty()) ShieldList2NameValue({rule}, text);
  }
  return notices;
}

void CAlmFiltRuleMgrBase::takeTexts(std::map<int32_t, NameValueList>& texts,
                                    const QzFMAlarmShieldAttrList& rules,
                                    NameValueList& into) noexcept {
  for (const QzFMAlarmShieldAttr& rule : rules) {
    const auto text = texts.find(rule.FilterID);
    if (text != texts.end()) into.splice(into.end(), text->second);
  }
}

void CAlmFiltRuleMgrBase::sendUnlessEmpty(const NameValueEvent& notice) {
  if (!notice.Values.empty()) std::ignore = notifyPreprocessor(notice);
}

void CAlmFiltRuleMgrBase::tellingFailed(const char* operation,
                                        const std::exception& error) noexcept {
  traceError("%s, %s: what is committed is not told", operation, error.what());
  // The check of synchronisations follows the notices, so it has to read the rules again. One that
  // cannot even be made has nothing to read again.
  try {
    FMAlmShieldApiImpl::instance()->missedNotice();
  } catch (const std::bad_alloc&) {
    traceError("%s, the shield check could not be made", operation);
  }
}

bool CAlmFiltRuleMgrBase::takeHeld(int32_t id, QzFMAlarmShieldAttrList& into) noexcept {
  const auto held = std::ranges::find(m_ShieldList, id, &QzFMAlarmShieldAttr::FilterID);
  if (held == m_ShieldList.end()) return false;
  into.splice(into.end(), m_ShieldList, held);
  return true;
}

void CAlmFiltRuleMgrBase::DelCondListFromMem(const QzFMAlarmShieldAttrList& rules,
                                             QzFMAlarmShieldAttrList& into) noexcept {
  for (const QzFMAlarmShieldAttr& rule : rules) {
    if (rule.FilterID < 1) {
      traceError("CAlmFiltRuleMgrBase::DelCondListFromMem, ID = %d", rule.FilterID);
      continue;
    }
    while (takeHeld(rule.FilterID, into)) {
    }
  }
}

int32_t CAlmFiltRuleMgrBase::assertShieldAttrExist(QzFMAlarmShieldAttrList& rules,
                                                   StringList& functionIds) const {
  if (rules.size() != functionIds.size()) {
    traceError(
        "CAlmFiltRuleMgrBase::assertShieldAttrExist size not match.FilterConds: %d,szParamList:%d,",
        rules.size(), functionIds.size());
    return Result::Fail;
  }
  auto functionId = functionIds.begin();
  for (auto rule = rules.begin(); rule != rules.end();) {
    if (assertShieldExist(rule->FilterID)) {
      ++rule;
      ++functionId;
      continue;
    }
    traceError(
        "CAlmFiltRuleMgrBase::assertShieldAttrExist the update rule is not exist. RuleID = [%d]",
        rule->FilterID);
    rule = rules.erase(rule);
    functionId = functionIds.erase(functionId);
  }
  return Result::Ok;
}

bool CAlmFiltRuleMgrBase::isAllNEFilterRule(const FilterParamList& conditions) {
  return coversAllNEs(conditions);
}

bool CAlmFiltRuleMgrBase::isSelectNEType(const FilterParamList& conditions) {
  const FilterParam* neTypes = findCondition(conditions, RuleKey::NEType);
  return neTypes && !neTypes->Values.empty();
}

bool CAlmFiltRuleMgrBase::isAllNeFilterRule(int32_t id) const {
  Read_Lock_Guard guard(m_ShieldListMutex);
  const QzFMAlarmShieldAttr* rule = findHeld(id);
  return rule && isAllNEFilterRule(rule->Params);
}

bool CAlmFiltRuleMgrBase::isSelectNEType(int32_t id) const {
  Read_Lock_Guard guard(m_ShieldListMutex);
  const QzFMAlarmShieldAttr* rule = findHeld(id);
  return rule && isSelectNEType(rule->Params);
}

void CAlmFiltRuleMgrBase::getSomeShieldAttr(int32_t id, StringList& fdns) const {
  Read_Lock_Guard guard(m_ShieldListMutex);
  const QzFMAlarmShieldAttr* rule = findHeld(id);
  if (!rule) return;
  const auto found = std::ranges::find_if(rule->Params, holdsFdns);
  if (found == rule->Params.end()) return;
  fdns.insert(fdns.end(), found->Values.begin(), found->Values.end());
}

int32_t CAlmFiltRuleMgrBase::CheckRuleMax(const QzFMAlarmShieldAttrList& held,
                                          const QzFMAlarmShieldAttrList& newRules) const {
  if (std::ssize(newRules) + std::ssize(held) <= m_maxRuleNum) return Result::Ok;
  traceError("CAlmFiltRuleMgrBase::CheckRuleMax,Num reach Max [%d,%d]", newRules.size(),
             held.size());
  return Result::TooManyShieldRules;
}

const QzFMAlarmShieldAttr* CAlmFiltRuleMgrBase::findHeld(int32_t id) const {
  const auto found = std::ranges::find(m_ShieldList, id, &QzFMAlarmShieldAttr::FilterID);
  return found == m_ShieldList.end() ? nullptr : &*found;
}

}  // namespace Zovoru
