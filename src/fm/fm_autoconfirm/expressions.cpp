// Keeps one compiled expression for each active rule, in the map of the rule's own set and type.
#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "fm/auto_acknowledge.h"
#include "platform/base/memory.h"
#include "platform/base/named_guard.h"
#include "platform/base/result.h"
#include "src/fm/fm_autoconfirm/condition_text.h"

namespace Zovoru {
namespace {

constexpr std::array kAckTypes{AutoAckType::RealTime, AutoAckType::Timed};

}  // namespace

QzFMAutoAckAlarm::Held QzFMAutoAckAlarm::copyHeld() const {
  Held next;
  {
    Read_Lock_Guard guard(m_rwAttr);
    next.m_mapAckAttr = m_mapAckAttr;
  }
  {
    Read_Lock_Guard guard(m_rwRealExp);
    next.m_mapRealExpCustom = m_mapRealExpCustom;
    next.m_mapRealExpLevel = m_mapRealExpLevel;
  }
  Read_Lock_Guard guard(m_rwDelayExp);
  next.m_mapDelayExpCustom = m_mapDelayExpCustom;
  next.m_mapDelayExpLevel = m_mapDelayExpLevel;
  return next;
}

// What was held goes into `next`, to be freed by the caller outside the locks.
void QzFMAutoAckAlarm::adopt(Held& next) noexcept {
  {
    Write_Lock_Guard guard(m_rwAttr);
    m_mapAckAttr.swap(next.m_mapAckAttr);
  }
  {
    Write_Lock_Guard guard(m_rwRealExp);
    m_mapRealExpCustom.swap(next.m_mapRealExpCustom);
    m_mapRealExpLevel.swap(next.m_mapRealExpLevel);
  }
  Write_Lock_Guard guard(m_rwDelayExp);
  m_mapDelayExpCustom.swap(next.m_mapDelayExpCustom);
  m_mapDelayExpLevel.swap(next.m_mapDelayExpLevel);
}

void QzFMAutoAckAlarm::addAckCond(Held& next, const AutoAckAttrList& rules) {
  for (const int32_t ackType : kAckTypes) {
    AutoAckAttrList ofType;
    std::ranges::copy_if(rules, std::back_inserter(ofType),
                         [&](const AutoAckAttr_t& rule) { return rule.AckType == ackType; });
    addAckCond(next, ackType, ofType);
  }
}

// Each set of the type is indexed once, for all its new rules.
void QzFMAutoAckAlarm::addAckCond(Held& next, int32_t ackType, const AutoAckAttrList& rules) {
  size_t failed = 0;
  std::array<Expressions::Added, 2> added;  // By rule set.
  for (const AutoAckAttr_t& rule : rules) {
    if (rule.Active != 1) continue;
    if (auto expression = AlarmExpFactory::createCommonExp(rule.AckCond)) {
      added[ruleSetOf(rule.RuleId)].emplace_back(rule.RuleId, std::move(expression));
      continue;
    }
    traceError(
        "QzFMAutoAckAlarm::addAckCond: createCommonExp return NULL, skip rule = [%d], lAckType = "
        "[%d]",
        rule.RuleId, ackType);
    ++failed;
  }
  for (const int32_t ruleSet : {AutoAckMode::LevelRules, AutoAckMode::CustomRules}) {
    expressionsOf(next, ackType, ruleSet).insert(std::move(added[ruleSet]));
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

void QzFMAutoAckAlarm::updateAckCond(Held& next, const AutoAckAttrList& rules) {
  size_t failed = 0;
  for (const AutoAckAttr_t& rule : rules) {
    if (!recompile(next, rule)) ++failed;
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
void QzFMAutoAckAlarm::delAckCond(Held& next, const AutoAckAttrList& rules) {
  const auto isDeleted = [&](int32_t ruleId) {
    return std::ranges::count(rules, ruleId, &AutoAckAttr_t::RuleId) > 0;
  };
  for (const int32_t ackType : kAckTypes) {
    for (const int32_t ruleSet : {AutoAckMode::LevelRules, AutoAckMode::CustomRules}) {
      expressionsOf(next, ackType, ruleSet).eraseIf(isDeleted);
    }
  }
}

// From the rules held next, which the writers have brought up to date: a rule whose row had gone
// may be held in another form than the one given.
bool QzFMAutoAckAlarm::recompile(Held& next, const AutoAckAttr_t& given) {
  const auto held = next.m_mapAckAttr.find(given.RuleId);
  if (held == next.m_mapAckAttr.end()) {
    traceError("QzFMAutoAckAlarm::updateAckCond, not found cond, id:%d", given.RuleId);
    deleteAckExpInMem(next, given);
    return false;
  }
  const AutoAckAttr_t& rule = held->second;
  if (rule.Active != 1) {
    deleteAckExpInMem(next, rule);
    return true;
  }
  if (auto expression = AlarmExpFactory::createCommonExp(rule.AckCond)) {
    updateAckExpInMem(next, rule, std::move(expression));
    return true;
  }
  traceError("QzFMAutoAckAlarm::updateAckCond: createCommonExp return NULL, skip rule %d",
             rule.RuleId);
  traceError("QzFMAutoAckAlarm::updateAckCond, wrong exp filter:%s", ackCondToString(rule.AckCond));
  deleteAckExpInMem(next, rule);
  return false;
}

void QzFMAutoAckAlarm::updateAckExpInMem(Held& next, const AutoAckAttr_t& rule,
                                         std::unique_ptr<AlarmExp> expression) {
  for (const int32_t ackType : kAckTypes) {
    Expressions& expressions = expressionsOf(next, ackType, ruleSetOf(rule.RuleId));
    expressions.erase(rule.RuleId);
    if (expression && ackType == rule.AckType) {
      expressions.insert(rule.RuleId, std::exchange(expression, nullptr));
    }
  }
}

void QzFMAutoAckAlarm::deleteTimeAckCondExp(Held& next) {
  next.m_mapDelayExpLevel.clear();
  next.m_mapDelayExpCustom.clear();
}

int32_t QzFMAutoAckAlarm::setAckCond4Lumo(const AutoAckAttrList& rules, int32_t /*unused*/) {
  return answeringOutOfMemory("QzFMAutoAckAlarm::setAckCond4Lumo", [&] {
    const CFMMutexGuard changing(kChangeGuard);
    Held next = copyHeld();
    deleteTimeAckCondExp(next);
    // Each is installed among the custom rules whatever its id, active or not.
    for (const int32_t ackType : kAckTypes) {
      Expressions::Added added;
      for (const AutoAckAttr_t& rule : rules) {
        if (rule.AckType != ackType) continue;
        if (auto expression = AlarmExpFactory::createCommonExp(rule.AckCond)) {
          added.emplace_back(rule.RuleId, std::move(expression));
        }
      }
      expressionsOf(next, ackType, AutoAckMode::CustomRules).insert(std::move(added));
    }
    adopt(next);
    m_lAckMode = AutoAckMode::CustomRules;
    return Result::Ok;
  });
}

}  // namespace Zovoru
