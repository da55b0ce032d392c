// The life of the manager, and what it does at first use.
#include <algorithm>

#include "fm/auto_acknowledge.h"
#include "platform/host/string_map.h"
#include "platform/host/timers.h"
#include "platform/tables/rule_relation.h"
#include "src/fm/fm_autoconfirm/rule_rows.h"

namespace Zovoru {
namespace {

// Builds the single manager on first use and fills it from the database in a fixed order: open the
// rule table, store a rule for each level that lacks one, read the parameters, then read the
// rules. The level rules have to be stored before the rules are read, or the first reading would
// miss them. A step that fails ends the loading, and m_loaded keeps the outcome for isLoaded to
// report. A later refresh through inLine repeats only the two reading steps. Rules are gathered in
// a separate Held and adopted as a whole, so a failed query leaves the held rules as they were.
constexpr const char* kRuleTable = "tbl_auto_conf";

// Type numbers without a name are skipped, so a gap between 1 and the highest type leaves no empty
// entry in the list.
StringList allTypeNames() {
  const CRecStringMap& names = *CRecStringMap::Instance();
  StringList types;
  for (int32_t type = 1; type <= names.getAlmTypeMax(); ++type) {
    if (std::string name; names.Type(type, name) == Result::Ok) types.push_back(name);
  }
  return types;
}

// AckMode is not read here; queryAttrFromDB derives it from the rule id afterwards.
AutoAckAttrList selectRules(SAConnection& db, const std::string& table) {
  SACommand select(db, "select RuleId, Active, AckType, AckCond, Memo from " + table);
  select.Execute();
  AutoAckAttrList rules;
  while (select.FetchNext()) {
    rules.push_back({.Active = select.Field("Active").asLong(),
                     .RuleId = select.Field("RuleId").asLong(),
                     .AckType = select.Field("AckType").asLong(),
                     .AckCond = parseString2AckCond(select.Field("AckCond").asString()),
                     .Memo = select.Field("Memo").asString()});
  }
  return rules;
}

}  // namespace

// The id is the negated level, which keeps level rules apart from the positive ids: level 3 gives
// RuleId -3 and a severity condition with the value 3.
AutoAckAttr_t levelRule(int32_t level) {
  return {.RuleId = -level,
          .AckCond = {
              {.FieldName = "severity", .Kind = FieldKind::Level, .Values = {LongToString(level)}},
              {.FieldName = "functionType", .Kind = FieldKind::Type, .Values = allTypeNames()}}};
}

int32_t addOwnerlessRelations(SAConnection& db, const AutoAckAttrList& rules,
                              const char* operation) {
  FuncRuleRelationList rows;
  for (const AutoAckAttr_t& rule : rules) rows.push_back({rule.RuleId, FuncType::AutoAck});
  const CFuncRuleRelationMgr& relations = *CFuncRuleRelationMgr::instance();
  // Deleting comes first because a relation row left under the same id would refuse the new one.
  int32_t result = relations.delRecordEx(db, rows);
  if (result == Result::Ok) result = relations.addRecordEx(db, rows);
  if (result == Result::Ok) return Result::Ok;
  traceError("%s, CFuncRuleRelationMgr addRecord siRet = [%d]", operation, result);
  return Result::Fail;
}

// Has to stand before m_pInstance, which is built from it: statics of one file are initialized in
// the order of their definitions.
ACE_Thread_Mutex QzFMAutoAckAlarm::m_mtxInst;
Singleton<QzFMAutoAckAlarm> QzFMAutoAckAlarm::m_pInstance{m_mtxInst};

QzFMAutoAckAlarm* QzFMAutoAckAlarm::instance() {
  // The callback only notes whether init succeeded, so callers can receive a manager without
  // rules. Methods that depend on them, such as delMO and getAckCond, ask isLoaded first.
  return m_pInstance.get(
      [](QzFMAutoAckAlarm& made) { made.m_loaded = made.init(kMaxCustomRules) == Result::Ok; });
}

void QzFMAutoAckAlarm::destroy() { m_pInstance.destroy(); }

int32_t QzFMAutoAckAlarm::init(int32_t customRules) {
  // The table has room for one rule per level besides the custom ones: 4 levels and 100 custom
  // rules ask for 104.
  int32_t result = Init(kRuleTable, CRecStringMap::Instance()->getAlmLevelCount() + customRules);
  if (result != Result::Ok) {
    traceError("QzFMAutoAckAlarm::Init fail:(%ld), table:%s and the max count:%d", result,
               kRuleTable, customRules);
    // A log deletion in progress leaves the table usable.
    if (result != Result::LogBeingDeleted) return result;
  }
  if (result = InitLevelAckRuleToDB(); result != Result::Ok) {
    traceInfo("QzFMAutoAckAlarm::init, InitLevelAckRuleToDB failed, lRetVal:%d", result);
    return result;
  }
  if (result = loadParameters(); result != Result::Ok) return result;
  if (result = queryAttrFromDB(); result != Result::Ok) {
    traceError("QzFMAutoAckAlarm::Init, QueryAttrFromDB fail, return:%d", result);
    return result;
  }
  return Result::Ok;
}

int32_t QzFMAutoAckAlarm::inLine() const {
  // The const_cast lets const queries such as getAckCond bring the held rules and parameters up to
  // date. delMO, setAckMode and getAckCond take kChangeGuard before they call this.
  return m_tables.inLine([this] { return const_cast<QzFMAutoAckAlarm*>(this)->readTablesAgain(); });
}

// A start time that differs from the held one leaves the timer behind, as a failed move does.
int32_t QzFMAutoAckAlarm::readTablesAgain() {
  // Has to be copied before loadParameters replaces the held time, or the comparison below would
  // find no difference.
  const std::string startTime = heldStartTime();
  if (const int32_t result = loadParameters(); result != Result::Ok) return result;
  if (heldStartTime() != startTime) m_timerIsBehind = true;
  return queryAttrFromDB();
}

bool QzFMAutoAckAlarm::isLoaded(const char* operation) const {
  if (!m_loaded) traceError("QzFMAutoAckAlarm::%s, the rules were not loaded", operation);
  return m_loaded;
}

int32_t QzFMAutoAckAlarm::InitLevelAckRuleToDB() {
  constexpr const char* kOperation = "QzFMAutoAckAlarm::InitLevelAckRuleToDB";
  // The rule rows and their relation rows share one transaction. When every level has its rule,
  // the list stays empty and nothing is inserted.
  return withTransaction(kOperation, Result::Fail, [&](SAConnection& db) {
    AutoAckAttrList missing;
    for (int32_t level = 1; level <= CRecStringMap::Instance()->getAlmLevelMax(); ++level) {
      if (!IsExistRuleByLevel(db, level)) missing.push_back(levelRule(level));
    }
    const int32_t result = insertRuleRows(db, tableName(), missing);
    return result == Result::Ok ? addOwnerlessRelations(db, missing, kOperation) : result;
  });
}

bool QzFMAutoAckAlarm::IsExistRuleByLevel(SAConnection& db, int32_t level) const {
  const int32_t result = reportingErrors("QzFMAutoAckAlarm::IsExistRuleByLevel", Result::Fail, [&] {
    const std::string count = "select count(*) from " + tableName() + " where RuleId = :ruleID";
    if (selectNumber(db, count, -level) == 0) return Result::RecordNotHeld;
    traceInfo("QzFMAutoAckAlarm::IsExistRuleByLevel ruleId:%d is exist!", -level);
    return Result::Ok;
  });
  // Any result but Ok counts as absent; RecordNotHeld only serves to tell a count of zero from a
  // found row.
  return result == Result::Ok;
}

int32_t QzFMAutoAckAlarm::queryAttrFromDB() {
  AutoAckAttrList rules;
  const int32_t result =
      withConnection("QzFMAutoAckAlarm::queryAttrFromDB", Result::Fail, [&](SAConnection& db) {
        rules = selectRules(db, tableName());
        return Result::Ok;
      });
  if (result != Result::Ok) return result;
  Held next;
  // Starting at 0 leaves the negative ids of level rules out of the maximum: ids -4, -1 and 7 give
  // 7, and level rules alone give 0.
  int32_t maxRuleId = 0;
  for (AutoAckAttr_t& rule : rules) {
    rule.AckMode = ruleSetOf(rule.RuleId);
    maxRuleId = std::max(maxRuleId, rule.RuleId);
    next.m_mapAckAttr.emplace(rule.RuleId, rule);
  }
  addAckCond(next, rules);
  adopt(next);
  {
    MutexGuard guard(m_mtxRuleId);
    // A reread does not lower the mark: with 12 held and 9 as the highest id in the table, it
    // stays 12.
    m_lMaxRuleId = std::max(m_lMaxRuleId, maxRuleId);
  }
  traceInfo("QzFMAutoAckAlarm::Init  max rule id is %d", m_lMaxRuleId);
  return Result::Ok;
}

}  // namespace Zovoru
