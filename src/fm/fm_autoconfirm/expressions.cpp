// Keeps one compiled expression for each active rule, in the map of the rule's own set and type.
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "fm/auto_acknowledge.h"
#include "platform/base/named_guard.h"
#include "platform/base/result.h"
#include "src/fm/fm_autoconfirm/condition_text.h"

namespace Zovoru {
namespace {

constexpr std::array kAckTypes{AutoAckType::RealTime, AutoAckType::Timed};

}  // namespace

void QzFMAutoAckAlarm::addAckCond(const AutoAckAttrList& rules) {
  for (const int32_t ackType : kAckTypes) {
    AutoAckAttrList ofType;
    std::ranges::copy_if(rules, std::back_inserter(ofType),
                         [&](const AutoAckAttr_t& rule) { return rule.AckType == ackType; });
    addAckCond(ackType, ofType);
  }
}

void QzFMAutoAckAlarm::addAckCond(int32_t ackType, const AutoAckAttrList& rules) {
  size_t failed = 0;
  for (const AutoAckAttr_t& rule : rules) {
    if (rule.Active != 1 || insertAckExpInMem(rule, ruleSetOf(rule.RuleId))) continue;
    traceError(
        "QzFMAutoAckAlarm::addAckCond: createCommonExp return NULL, skip rule = [%d], lAckType = "
        "[%d]",
        rule.RuleId, ackType);
    ++failed;
  }
  if (failed == 0) return;
  if (failed == rules.size()) {
    traceError(
        "QzFMAutoAckAlarm::addAckCond return FM_FAIL, lstAttr.size() = [%d], lAckType = [%d]",
        rules.size(), ackType);
  } else {
    traceError("QzFMAutoAckAlarm::addAckCond return FM_HOK, lfailNum [%d], lstAttr.size() [%d]",
               failed, rules.size());
  }
}

void QzFMAutoAckAlarm::updateAckCond(const AutoAckAttrList& rules) {
  size_t failed = 0;
  for (const AutoAckAttr_t& rule : rules) {
    if (!recompile(rule)) ++failed;
  }
  if (failed == 0) return;
  if (failed == rules.size()) {
    traceError("QzFMAutoAckAlarm::updateAckCond return FM_FAIL, lstAttr.size() [%d]", rules.size());
  } else {
    traceError("QzFMAutoAckAlarm::updateAckCond return FM_HOK, lfailNum [%d], lstAttr.size() [%d]",
               failed, rules.size());
  }
}

// setAckCond4Lumo installs any id among the custom rules, so a deleted rule is sought in every map.
void QzFMAutoAckAlarm::delAckCond(const AutoAckAttrList& rules) {
  const auto isDeleted = [&](int32_t ruleId) {
    return std::ranges::count(rules, ruleId, &AutoAckAttr_t::RuleId) > 0;
  };
  for (const int32_t ackType : kAckTypes) {
    Write_Lock_Guard guard(lockOf(ackType));
    for (const int32_t ruleSet : {AutoAckMode::LevelRules, AutoAckMode::CustomRules}) {
      expressionsOf(*this, ackType, ruleSet).eraseIf(isDeleted);
    }
  }
}

// From the held copy, which the writers have brought up to date: a rule whose row had gone may
// be held in another form than the one given.
bool QzFMAutoAckAlarm::recompile(const AutoAckAttr_t& given) {
  const std::optional<AutoAckAttr_t> rule = heldCopy(given.RuleId);
  if (!rule.has_value()) {
    traceError("QzFMAutoAckAlarm::updateAckCond, not found cond, id:%d", given.RuleId);
    deleteAckExpInMem(given);
    return false;
  }
  if (rule->Active != 1) {
    deleteAckExpInMem(*rule);
    return true;
  }
  if (auto expression = AlarmExpFactory::createCommonExp(rule->AckCond)) {
    updateAckExpInMem(*rule, std::move(expression));
    return true;
  }
  traceError("QzFMAutoAckAlarm::updateAckCond: createCommonExp return NULL, skip rule %d",
             rule->RuleId);
  traceError("QzFMAutoAckAlarm::updateAckCond, wrong exp filter:%s",
             ackCondToString(rule->AckCond));
  deleteAckExpInMem(*rule);
  return false;
}

bool QzFMAutoAckAlarm::insertAckExpInMem(const AutoAckAttr_t& rule, int32_t ruleSet) {
  auto expression = AlarmExpFactory::createCommonExp(rule.AckCond);
  if (!expression) return false;
  Write_Lock_Guard guard(lockOf(rule.AckType));
  expressionsOf(*this, rule.AckType, ruleSet).insert(rule.RuleId, std::move(expression));
  return true;
}

void QzFMAutoAckAlarm::updateAckExpInMem(const AutoAckAttr_t& rule,
                                         std::unique_ptr<AlarmExp> expression) {
  for (const int32_t ackType : kAckTypes) {
    Write_Lock_Guard guard(lockOf(ackType));
    Expressions& expressions = expressionsOf(*this, ackType, ruleSetOf(rule.RuleId));
    expressions.erase(rule.RuleId);
    if (expression && ackType == rule.AckType) {
      expressions.insert(rule.RuleId, std::exchange(expression, nullptr));
    }
  }
}

void QzFMAutoAckAlarm::deleteTimeAckCondExp() {
  Write_Lock_Guard guard(m_rwDelayExp);
  m_mapDelayExpLevel.clear();
  m_mapDelayExpCustom.clear();
}

int32_t QzFMAutoAckAlarm::setAckCond4Lumo(const AutoAckAttrList& rules, int32_t /*unused*/) {
  const CFMMutexGuard changing(kChangeGuard);
  deleteTimeAckCondExp();
  m_lAckMode = AutoAckMode::CustomRules;
  for (const AutoAckAttr_t& rule : rules) {
    if (std::ranges::count(kAckTypes, rule.AckType) == 0) continue;
    insertAckExpInMem(rule, AutoAckMode::CustomRules);
  }
  return Result::Ok;
}

}  // namespace Zovoru
