// A client's change to the rules and parameters, and its audit record.
#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

#include "fm/auto_acknowledge.h"
#include "platform/base/memory.h"
#include "platform/base/named_guard.h"
#include "platform/host/audit.h"
#include "platform/host/timers.h"
#include "src/fm/fm_autoconfirm/rule_rows.h"

namespace Zovoru {
namespace {

struct Operation {
  int32_t code;
  const char* auditName;
  int32_t ackMode;        // The rule set that it puts in force.
  int32_t whenAllFailed;  // Its result when no requested rule could be written.
};

constexpr const char* kAddName = "Add_Auto_Confirm_Attr";
constexpr const char* kUpdateName = "Update_Auto_Confirm_Attr";
constexpr const char* kDeleteName = "Del_Auto_Confirm_Attr";

constexpr auto kOperations = std::to_array<Operation>({
    {AutoAckOperation::Add, kAddName, AutoAckMode::CustomRules, Result::Fail},
    {AutoAckOperation::Update, kUpdateName, AutoAckMode::CustomRules, Result::NothingToUpdate},
    {AutoAckOperation::Delete, kDeleteName, AutoAckMode::CustomRules, Result::NothingToDelete},
    {AutoAckOperation::UpdateLevelRules, kUpdateName, AutoAckMode::LevelRules, Result::Fail},
});

// What the audit record shows in place of the ids of rules that were not added.
constexpr const wchar_t* kNoRuleId = L"-1";

std::wstring auditPart(AuditName name, const std::wstring& value) {
  return CFMAudit::Instance()->getAuditName(name) + value + getSeperator();
}

int32_t refuseAddition(const ClientOPInfo_t& client) {
  const CFMAudit& audit = *CFMAudit::Instance();
  audit.handleAudit(Result::Fail, makeAuditInfo(client.Token, kAddName),
                    auditPart(AuditName::RuleId, kNoRuleId) +
                        audit.getAuditName(AuditName::Reason) +
                        LogAddtionString::getString(LogAddtionString::kRuleLimitReached));
  traceInfo("QzFMAutoAckAlarm::SetAckCond add ATTR number reach %d",
            QzFMAutoAckAlarm::kMaxCustomRules);
  return Result::TooManyAutoAckRules;
}

bool isStorable(const AutoAckAttr_t& rule) {
  if (!isStorableText(rule.Memo)) {
    traceError("QzFMAutoAckAlarm::setAckCond, the memo of rule %d cannot be stored", rule.RuleId);
    return false;
  }
  if (std::ranges::all_of(rule.AckCond, isStorableCondition)) return true;
  traceError("QzFMAutoAckAlarm::setAckCond, these conditions cannot be stored: %s",
             ackCondToString(rule.AckCond));
  return false;
}

// The operation, or null when the request is malformed.
const Operation* checkRequest(int32_t code, const AutoAckAttrList& rules,
                              const StringList& functionIds, const std::string& startTime) {
  const auto* operation = std::ranges::find(kOperations, code, &Operation::code);
  if (operation == kOperations.end()) {
    traceWarning("QzFMAutoAckAlarm::setAckCond, invalid operation type:%d", code);
    return nullptr;
  }
  if (functionIds.size() < rules.size()) {
    traceError("QzFMAutoAckAlarm::setAckCond, %d function ids for %d rules", functionIds.size(),
               rules.size());
    return nullptr;
  }
  if (!startTime.empty() && !checkAutoTaskTimeValid(startTime)) {
    traceError("QzFMAutoAckAlarm::setAckCond update strAckStartTime:%s to DB failed!", startTime);
    return nullptr;
  }
  const bool writesConditions = code != AutoAckOperation::Delete;
  if (writesConditions && !std::ranges::all_of(rules, isStorable)) return nullptr;
  return operation;
}

// The rule as a restart would load it, so that it decides the same before and after one.
AutoAckAttr_t asStored(AutoAckAttr_t rule, int32_t ruleSet) {
  rule.Active = rule.Active != 0 ? 1 : 0;
  rule.AckMode = ruleSet;
  rule.StartTime = 0;
  rule.AckCond = parseString2AckCond(ackCondToString(rule.AckCond));
  return rule;
}

std::wstring changeRuleID2Wstring(const AutoAckAttrList& rules) {
  StringList ids;
  for (const AutoAckAttr_t& rule : rules) ids.push_back(LongToString(rule.RuleId));
  return StringToWstring(List2String(ids, ","));
}

// Real-time rules know no delay, so a change to them alone is audited with 0.
std::wstring delayDetail(const AutoAckAttrList& rules, int32_t delayDays) {
  if (delayDays < 0) return {};
  const auto waits = [](const AutoAckAttr_t& rule) {
    return rule.AckType == AutoAckType::Timed && rule.Active == 1;
  };
  if (rules.empty() || std::ranges::any_of(rules, waits)) {
    return auditPart(AuditName::DelayDays, changeNumber2Wstring(delayDays));
  }
  if (std::ranges::count(rules, AutoAckType::RealTime, &AutoAckAttr_t::AckType) == 0) return {};
  return auditPart(AuditName::DelayDays, L"0");
}

}  // namespace

int32_t QzFMAutoAckAlarm::setAckCond(const ClientOPInfo_t& client, int32_t operation,
                                     AutoAckAttrList& rules, int32_t delayDays,
                                     const std::string& startTime, const StringList& functionIds,
                                     uint32_t requested) {
  return answeringOutOfMemory("QzFMAutoAckAlarm::setAckCond", [&]() -> int32_t {
    // Without the stored rules, neither the limit nor the next id is known.
    if (!isLoaded("setAckCond")) return Result::Fail;
    // The timer moves before the named guard, which queries take too, and before the transaction:
    // a host's timer may wait for its own thread, which may ask for the rules or write.
    const MutexGuard timing(m_mtxTimer);
    const bool newTime = checkAutoTaskTimeValid(startTime) && isNewStartTime(startTime);
    const bool timerMoved = newTime && moveTimer(startTime, heldStartTime());
    const int32_t result = changeHeld(client, operation, rules, delayDays, startTime, functionIds,
                                      requested, newTime && !timerMoved);
    // The timer follows the held time: unless the new one is held now, it goes back.
    if (timerMoved && isNewStartTime(startTime)) putTimerBack();
    return result;
  });
}

int32_t QzFMAutoAckAlarm::changeHeld(const ClientOPInfo_t& client, int32_t operation,
                                     AutoAckAttrList& rules, int32_t delayDays,
                                     const std::string& startTime, const StringList& functionIds,
                                     uint32_t requested, bool timerRefused) {
  {
    const CFMMutexGuard changing(kChangeGuard);
    if (const int32_t read = inLine(); read != Result::Ok) return read;
    const bool adding = operation == AutoAckOperation::Add;
    if (adding && !hasRoomFor(rules.size())) return refuseAddition(client);
    const Operation* asked = checkRequest(operation, rules, functionIds, startTime);
    if (!asked || (adding && !hasIdsFor(rules.size()))) return Result::Fail;

    const WorkList work = classifyCond(operation, rules, functionIds, asked->ackMode);
    tagFMAuditInfo audit(rules.empty() ? 1 : requested, AuditName::RuleId,
                         changeRuleID2Wstring(work.rules),
                         makeAuditInfo(client.Token, asked->auditName));
    std::wstring detail = delayDetail(work.rules, delayDays);

    const std::wstring startTimeDetail =
        isNewStartTime(startTime) ? auditPart(AuditName::StartTime, StringToWstring(startTime))
                                  : std::wstring();
    detail.reserve(detail.size() + startTimeDetail.size());

    const auto given = static_cast<uint32_t>(rules.size());
    uint32_t failed = given;
    Held next;
    int32_t result = Result::Fail;
    const int32_t stored =
        timerRefused ? Result::Fail
                     : storeChange(operation, work, delayDays, startTime, next, result, failed);
    if (stored != Result::Ok) {
      result = stored;
      // A commit that nobody could settle may have stored the change: memory follows the tables
      // before the answer if it can, and else before the next operation.
      std::ignore = inLine();
    }
    // From the commit on nothing allocates: memory takes what was built before it.
    const bool rulesChanged = stored == Result::Ok && Result::isOkOrPartial(result);
    if (stored == Result::Ok) adopt(next);
    if (rulesChanged) {
      holdAckMode(work.ackMode);
      detail += startTimeDetail;
      holdParameters(delayDays, startTime);
    } else {
      const bool noneFound = stored == Result::Ok && result == Result::Fail && failed == requested;
      if (noneFound) result = asked->whenAllFailed;
      traceWarning("QzFMAutoAckAlarm::SetAckCond, setAckCondToDB fail,%d, %d", operation, result);
      failed = given;
    }

    if (requested > given) failed += requested - given;
    if (result == Result::Ok && failed > 0) result = Result::Partial;
    if (adding && !rulesChanged) audit.setIds(kNoRuleId);
    audit.setDetailInfo(std::move(detail));
    audit.setResult(result, failed);
    traceInfo("QzFMAutoAckAlarm::SetAckCond: return:%d", result);
    return result;
  }
}

bool QzFMAutoAckAlarm::hasRoomFor(size_t rules) const {
  Read_Lock_Guard guard(m_rwAttr);
  return m_mapAckAttr.size() + rules <= static_cast<size_t>(capacity());
}

bool QzFMAutoAckAlarm::hasIdsFor(size_t rules) const {
  MutexGuard guard(m_mtxRuleId);
  if (rules <= static_cast<size_t>(std::numeric_limits<int32_t>::max() - m_lMaxRuleId)) return true;
  traceError("QzFMAutoAckAlarm::setAckCond, no ids left for %d rules after %d", rules,
             m_lMaxRuleId);
  return false;
}

int32_t QzFMAutoAckAlarm::allocateRuleId() {
  MutexGuard guard(m_mtxRuleId);
  if (m_lMaxRuleId == std::numeric_limits<int32_t>::max()) return kNoFreeRuleId;
  return ++m_lMaxRuleId;
}

QzFMAutoAckAlarm::WorkList QzFMAutoAckAlarm::classifyCond(int32_t operation, AutoAckAttrList& rules,
                                                          const StringList& functionIds,
                                                          int32_t ackMode) {
  for (AutoAckAttr_t& rule : rules) {
    if (operation == AutoAckOperation::Add) rule.RuleId = allocateRuleId();
    rule.AckMode = ackMode;
  }
  WorkList work{.ackMode = ackMode};
  for (const int32_t ackType : {AutoAckType::Timed, AutoAckType::RealTime}) {
    auto functionId = functionIds.begin();
    for (const AutoAckAttr_t& rule : rules) {
      const std::string& owner = *functionId++;
      if (rule.AckType != ackType) continue;
      work.rules.push_back(asStored(rule, ruleSetOf(rule.RuleId)));
      work.owners[rule.RuleId] = owner;
    }
  }
  work.leftOut = static_cast<uint32_t>(rules.size() - work.rules.size());
  return work;
}

// Builds what memory is to hold next before the commit, with the change's result and how many of
// its rules failed.
int32_t QzFMAutoAckAlarm::storeChange(int32_t operation, const WorkList& work, int32_t delayDays,
                                      const std::string& startTime, Held& next, int32_t& held,
                                      uint32_t& failed) {
  const std::string newStartTime = isNewStartTime(startTime) ? startTime : "";
  return withTransaction("QzFMAutoAckAlarm::setAckCond", Result::Fail, [&](SAConnection& db) {
    Written written;
    if (!setAckCondToDB(db, operation, work, written)) return Result::Fail;
    next = copyHeld();
    held = setAckCondToMem(next, operation, work, written, failed);
    // A change that finds none of its rules puts nothing else in force either.
    if (!Result::isOkOrPartial(held)) return Result::Ok;
    if (!storeAckMode(db, work.ackMode)) return Result::Fail;
    if (!storeParameters(db, delayDays, newStartTime)) return Result::Fail;
    return Result::Ok;
  });
}

bool QzFMAutoAckAlarm::setAckCondToDB(SAConnection& db, int32_t operation, const WorkList& work,
                                      Written& written) const {
  if (work.rules.empty()) return true;
  if (operation == AutoAckOperation::Add) return addAttrToDB(db, work);
  if (operation == AutoAckOperation::Delete) return delAttrFromDB(db, work, written);
  return updateAttrToDB(db, work, written);
}

int32_t QzFMAutoAckAlarm::outcomeOf(const WorkList& work, const Written& written) {
  if (work.rules.empty()) return work.leftOut == 0 ? Result::Ok : Result::Fail;
  if (written.missing.size() >= work.rules.size()) return Result::Fail;
  return written.missing.empty() ? Result::Ok : Result::Partial;
}

int32_t QzFMAutoAckAlarm::setAckCondToMem(Held& next, int32_t operation, const WorkList& work,
                                          const Written& written, uint32_t& failed) {
  if (operation == AutoAckOperation::Add) {
    hold(next, work.rules);
    addAckCond(next, work.rules);
  } else if (operation == AutoAckOperation::Delete) {
    forget(next, work.rules);
  } else {
    forget(next, written.missing);
    holdStored(next, work.rules);
  }
  hold(next, written.seeded);
  if (operation != AutoAckOperation::Add && operation != AutoAckOperation::Delete) {
    updateAckCond(next, work.rules);
  }
  failed = static_cast<uint32_t>(written.missing.size()) + work.leftOut;
  return outcomeOf(work, written);
}

}  // namespace Zovoru
