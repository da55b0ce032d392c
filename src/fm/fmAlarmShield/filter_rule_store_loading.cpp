#include <array>

#include "fm/filter_rule_store.h"
#include "platform/alarm/rule_text.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/sql/pool.h"
#include "src/fm/fmAlarmShield/conditions.h"

namespace Zovoru {
namespace {

constexpr const char* kGetFilterCond = "QzFMAlarmShieldPO::getFilterCond";

void appendNESources(FilterParamList& conditions, const StringList& rows) {
  std::array<FilterParam, 3> sources{{{RuleKey::NE}, {RuleKey::Fdn}, {RuleKey::NEType}}};
  for (const std::string& row : rows) {
    const FMNameValue_t named = getNameValue(row).value_or(FMNameValue_t{});
    auto* source = std::ranges::find(sources, named.Name, &FilterParam::Name);
    if (source != sources.end()) source->Values.push_back(named.Value);
  }
  traceDebug("iterParamNEFDN size:%d,iterParamFDN size:%d,iterParamNETYPE size:%d,",
             sources[0].Values.size(), sources[1].Values.size(), sources[2].Values.size());
  for (FilterParam& source : sources) {
    if (!source.Values.empty()) conditions.push_back(std::move(source));
  }
}

}  // namespace

int32_t QzFMAlarmShieldPO::getFilterCond(QzFMAlarmShieldAttrList& rules,
                                         const RuleIdSet& ids) const {
  return withConnection(kGetFilterCond, Result::SelectFailed,
                        [&](SAConnection& db) { return getFilterCond(db, rules, ids); });
}

int32_t QzFMAlarmShieldPO::getFilterCond(SAConnection& db, QzFMAlarmShieldAttrList& rules,
                                         const RuleIdSet& ids) const {
  const int32_t result = reportingErrors(kGetFilterCond, Result::SelectFailed, [&] {
    for (QzFMAlarmShieldAttr& rule : readRuleRows(db, ids)) {
      appendNESources(rule.Params, readNESources(db, rule.FilterID));
      rules.push_back(std::move(rule));
    }
    return Result::Ok;
  });
  if (result != Result::Ok) traceError("QzFMAlarmShieldPO::getFilterCond  reader  is not Valid!");
  return result;
}

QzFMAlarmShieldAttrList QzFMAlarmShieldPO::readRuleRows(SAConnection& db,
                                                        const RuleIdSet& ids) const {
  SACommand select(db, "select ID,Active,AlarmRule,Memo from " + m_ruleTable + " where " +
                           allOf({ids.empty() ? "" : isAnyOf("ID", ids), ownKindSql()}) +
                           " order by ID");
  select.setOption("PreFetchRows", kPreFetchRows);
  select.Execute();
  QzFMAlarmShieldAttrList rules;
  while (select.FetchNext()) {
    const int32_t id = select.Field("ID").asLong();
    const int32_t active = select.Field("Active").asLong() - activeOffset();
    const std::string text = CDBMaintain::GetClobField(select.Field("AlarmRule"));
    FilterParamList conditions = readStoredRuleText(text);
    // Loaded without its conditions, a damaged rule would match far more than it should.
    if (conditions.empty() && !text.empty()) {
      traceError("Filterinfo is invalid.RuleID=%d,Active=%d,AlarmRule=%s", id, active, text);
      continue;
    }
    conditions.push_front({RuleKey::Memo, {DecodeString(select.Field("Memo").asString())}});
    conditions.push_front({RuleKey::Active, {LongToString(active)}});
    rules.push_back({id, std::move(conditions)});
  }
  return rules;
}

StringList QzFMAlarmShieldPO::readNESources(SAConnection& db, int32_t id) const {
  SACommand select(db, "select NESource from " + m_idTable + " where ID = :ID order by rowid");
  select.setOption("PreFetchRows", kPreFetchRows);
  select.Execute(id);
  StringList rows;
  while (select.FetchNext()) rows.push_back(select.Field(1).asString());
  if (!rows.empty()) return rows;

  const std::string all = neSourceText(RuleKey::NEType, kAllNETypes);
  executeSql(db, " insert into " + m_idTable + " values ( :ID,:NESource)", id, all);
  traceInfo("QzFMAlarmShieldPO::getFilterCond, add into tbl_alarm_shield_id a all record.");
  return {all};
}

}  // namespace Zovoru
