// What clients and the host ask about the rules.
#include <algorithm>

#include "fm/auto_acknowledge.h"
#include "platform/alarm/interface_types.hh"
#include "platform/base/memory.h"
#include "platform/base/named_guard.h"
#include "platform/base/result.h"
#include "platform/base/trace.h"
#include "platform/host/timers.h"
#include "platform/tables/rule_relation.h"

namespace Zovoru {
namespace {

// The caller hands it to a member that takes it over.
CORBA::WChar* wideCopy(const std::string& text) {
  // The converted string is a temporary that ends with this statement, so the pointer has to refer
  // to a copy of its own.
  return CORBA::wstring_dup(StringToWstring(text).c_str());
}

void fill(FieldCond& element, const FieldCond_t& condition) {
  element.FieldName = wideCopy(condition.FieldName);
  element.Kind = wideCopy(condition.Kind);
  element.Flag = condition.Flag;
  // The sequence must get its length before its elements are indexed; a condition without values
  // gives a sequence of length 0.
  element.Values.length(static_cast<CORBA::ULong>(condition.Values.size()));
  CORBA::ULong index = 0;
  for (const std::string& value : condition.Values) element.Values[index++] = wideCopy(value);
}

// A timed rule shows when the daily task starts, as it is now.
void fill(AutoAckAttr& element, const AutoAckAttr_t& rule, int32_t taskStart) {
  element.Active = rule.Active;
  element.RuleId = rule.RuleId;
  element.AckType = rule.AckType;
  element.AckCond.length(static_cast<CORBA::ULong>(rule.AckCond.size()));
  CORBA::ULong index = 0;
  for (const FieldCond_t& condition : rule.AckCond) fill(element.AckCond[index++], condition);
  element.StartTime = rule.AckType == AutoAckType::Timed ? taskStart : 0;
  element.Memo = wideCopy(rule.Memo);
}

std::optional<std::string> ownerOf(int32_t ruleId, const char* operation) {
  FuncRuleRelation_t row;
  const int32_t result =
      CFuncRuleRelationMgr::instance()->queryRecordByRuleID(FuncType::AutoAck, ruleId, row);
  if (result == Result::Ok) return row.FuncID;
  traceError("QzFMAutoAckAlarm::%s, CFuncRuleRelationMgr queryRecordByRuleID siRet = [%d]",
             operation, result);
  return std::nullopt;
}

// The two outputs match by position: the owner at index 2 belongs to the rule at index 2. Owners
// are appended, so the match holds only when functionIds comes in empty. One owner that cannot be
// read fails the whole answer and leaves both outputs partly filled.
int32_t fillWithOwners(AutoAckAttrSeq& sequence, StringList& functionIds,
                       const AutoAckAttrList& rules, int32_t taskStart) {
  sequence.length(static_cast<CORBA::ULong>(rules.size()));
  CORBA::ULong index = 0;
  for (const AutoAckAttr_t& rule : rules) {
    fill(sequence[index++], rule, taskStart);
    const std::optional<std::string> owner = ownerOf(rule.RuleId, "GetAckCond");
    if (!owner) return Result::Fail;
    functionIds.push_back(*owner);
  }
  traceInfo("QzFMAutoAckAlarm::GetAckCond condAttr count is %d", sequence.length());
  return Result::Ok;
}

}  // namespace

int32_t QzFMAutoAckAlarm::getAckCond(int32_t ackMode, AutoAckAttrSeq& rules,
                                     StringList& functionIds, int32_t& delayDays,
                                     std::string& startTime) const {
  return answeringOutOfMemory("QzFMAutoAckAlarm::getAckCond", [&]() -> int32_t {
    if (!isLoaded("getAckCond")) return Result::Fail;
    // The owners come from the database, which is ahead of the held rules during a change.
    const CFMMutexGuard noChange(kChangeGuard);
    // The refresh has to come before the held rules, the mode and the parameters are read below,
    // so that all of them reflect the same state of the tables.
    if (const int32_t read = inLine(); read != Result::Ok) return read;
    // A mode that names neither rule set is not an error: the answer then covers the set in force.
    if (ackMode != AutoAckMode::LevelRules && ackMode != AutoAckMode::CustomRules) {
      traceInfo("CFMViewBounderImpl::queryAutoAckAttr lAckMode: %d is not exist!", ackMode);
      traceInfo("QzFMAutoAckAlarm::getAckCond according to lAckMode in DB ");
      ackMode = ruleSetInForce();
    }
    // heldRules gives copies, so removing the other set's rules here leaves the manager's own map
    // alone. Its read lock is also released before the owners are queried from the database.
    AutoAckAttrList ofSet = heldRules();
    ofSet.remove_if([&](const AutoAckAttr_t& rule) { return rule.AckMode != ackMode; });
    traceInfo("QzFMAutoAckAlarm::GetAckCond attr count is %d", ofSet.size());
    delayDays = m_lDelayTime;
    // Has to be filled before the last line, which converts it to the number shown as the start of
    // every timed rule.
    getAutoAckStartTime(startTime);
    return fillWithOwners(rules, functionIds, ofSet, TimeFormatStringToLong(startTime));
  });
}

// A rule that names no NE still gives 0 with an empty list; only an unknown id gives kNoSuchRule.
// The list is cleared first, so nothing from the caller remains in either case.
int32_t QzFMAutoAckAlarm::getNEListbyRuleID(int32_t ruleId, StringList& nes) const {
  return answeringOutOfMemory("QzFMAutoAckAlarm::getNEListbyRuleID", [&]() -> int32_t {
    nes.clear();
    Read_Lock_Guard guard(m_rwAttr);
    const auto held = m_mapAckAttr.find(ruleId);
    if (held == m_mapAckAttr.end()) {
      traceError(
          "QzFMAutoAckAlarm::getNEListbyRuleID,  can not find Rule with specified ruleID: %d",
          ruleId);
      return kNoSuchRule;
    }
    for (const FieldCond_t& condition : held->second.AckCond) {
      // Lists of several NE conditions are not merged, the last one that has values wins: A and B
      // followed by C gives C alone. An empty condition does not wipe out an earlier list.
      if (condition.Kind == FieldKind::NE && !condition.Values.empty()) nes = condition.Values;
    }
    return 0;
  });
}

bool QzFMAutoAckAlarm::isSelectNEType(int32_t ruleId) const {
  Read_Lock_Guard guard(m_rwAttr);
  const auto held = m_mapAckAttr.find(ruleId);
  if (held == m_mapAckAttr.end()) return false;
  const FieldCondList& conditions = held->second.AckCond;
  // Only the first NEType condition decides; if its values are empty the answer is false, even
  // when a later one has some.
  const auto first = std::ranges::find(conditions, FieldKind::NEType, &FieldCond_t::Kind);
  return first != conditions.end() && !first->Values.empty();
}

bool QzFMAutoAckAlarm::IsRuleExist(const AutoAckAttrList& rules) const {
  // One known id is enough, and an empty list gives false. The lock is taken anew for each id, so
  // the answer is no snapshot if rules are replaced meanwhile.
  return std::ranges::any_of(rules, [&](const AutoAckAttr_t& rule) { return holds(rule.RuleId); });
}

bool QzFMAutoAckAlarm::holds(int32_t ruleId) const {
  Read_Lock_Guard guard(m_rwAttr);
  return m_mapAckAttr.contains(ruleId);
}

std::optional<AutoAckAttr_t> QzFMAutoAckAlarm::heldCopy(int32_t ruleId) const {
  Read_Lock_Guard guard(m_rwAttr);
  const auto held = m_mapAckAttr.find(ruleId);
  if (held == m_mapAckAttr.end()) return std::nullopt;
  // Handed out as a copy because the map may be replaced as soon as the lock is released, which
  // would leave a reference dangling.
  return held->second;
}

// Callers may change or move from the returned rules, as delMO does, without affecting what the
// manager holds.
AutoAckAttrList QzFMAutoAckAlarm::heldRules() const {
  Read_Lock_Guard guard(m_rwAttr);
  AutoAckAttrList rules;
  for (const auto& [id, rule] : m_mapAckAttr) rules.push_back(rule);
  return rules;
}

}  // namespace Zovoru
