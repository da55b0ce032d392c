/*
 * Reads stored rules back into memory. getFilterCond fetches the rule rows of this store's kind,
 * skips those whose text cannot be read, adds the NE sources of each remaining rule and turns the
 * result into a rule. Loading can also write, since a rule found without sources is given one on
 * the way.
 */
#include <vector>

#include "fm/filter_rule_store.h"
#include "platform/alarm/rule_text.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/sql/pool.h"
#include "src/fm/fmAlarmShield/conditions.h"
#include "src/fm/fmAlarmShield/rule_rows.h"

namespace Zovoru {
namespace {

constexpr const char* kGetFilterCond = "QzFMAlarmShieldPO::getFilterCond";

}  // namespace

// Opens a connection of its own, so it does not see what another connection has yet to commit.
// Inside a transaction use the overload that takes the connection.
int32_t QzFMAlarmShieldPO::getFilterCond(QzFMAlarmShieldAttrList& rules,
                                         const RuleIdSet& ids) const {
  return withConnection(kGetFilterCond, Result::SelectFailed,
                        [&](SAConnection& db) { return getFilterCond(db, rules, ids); });
}

// Appends to rules and does not clear it. An unreadable rule is left out without failing the call,
// so fewer rules than IDs may come back with Ok. After a database error the rules read so far
// remain in the list.
int32_t QzFMAlarmShieldPO::getFilterCond(SAConnection& db, QzFMAlarmShieldAttrList& rules,
                                         const RuleIdSet& ids, bool traceUnreadable) const {
  const int32_t result = reportingErrors(kGetFilterCond, Result::SelectFailed, [&] {
    // The rows are all fetched before the loop starts, so that select is finished when
    // readNESources runs statements on the same connection.
    for (RuleRows& rows : readRuleRows(db, ids)) {
      // This test must stay ahead of ruleOf, whose result is dereferenced below without a check.
      if (!isReadableRuleText(rows.text)) {
        if (traceUnreadable) {
          traceError("Filterinfo is invalid.RuleID=%d,Active=%d,AlarmRule=%s", rows.id, rows.active,
                     rows.text);
        }
        continue;
      }
      rows.neSources = readNESources(db, rows.id);
      rules.push_back(*ruleOf(rows));
    }
    return Result::Ok;
  });
  if (result != Result::Ok) traceError("QzFMAlarmShieldPO::getFilterCond  reader  is not Valid!");
  return result;
}

int32_t QzFMAlarmShieldPO::getStoredIds(SAConnection& db, RuleIdSet& ids) const {
  return reportingErrors("QzFMAlarmShieldPO::getStoredIds", Result::SelectFailed, [&] {
    SACommand select(db, "select ID from " + m_ruleTable + " where " + ownKindSql());
    select.Execute();
    while (select.FetchNext()) ids.insert(static_cast<int32_t>(select.Field(1).asLong()));
    return Result::Ok;
  });
}

// An empty set of IDs means no restriction by ID: all rules of this kind are read. Callers for
// whom an empty set means no rules must not call at all.
std::vector<RuleRows> QzFMAlarmShieldPO::readRuleRows(SAConnection& db,
                                                      const RuleIdSet& ids) const {
  SACommand select(db, "select ID,Active,AlarmRule,Memo from " + m_ruleTable + " where " +
                           allOf({ids.empty() ? "" : isAnyOf("ID", ids), ownKindSql()}) +
                           " order by ID");
  select.setOption("PreFetchRows", kPreFetchRows);
  select.Execute();
  std::vector<RuleRows> rules;
  while (select.FetchNext()) {
    rules.push_back({.id = static_cast<int32_t>(select.Field("ID").asLong()),
                     .active = select.Field("Active").asLong() - activeOffset(),
                     .text = CDBMaintain::GetClobField(select.Field("AlarmRule")),
                     .memo = select.Field("Memo").asString()});
  }
  return rules;
}

// A rule that has lost its rows, as an older version left some, is repaired to cover all NE types.
StringList QzFMAlarmShieldPO::readNESources(SAConnection& db, int32_t id) const {
  // The order by rowid returns the values in the order in which copyNESources stored them.
  SACommand select(db, "select NESource from " + m_idTable + " where ID = :ID order by rowid");
  select.setOption("PreFetchRows", kPreFetchRows);
  select.Execute(id);
  StringList rows;
  while (select.FetchNext()) rows.push_back(select.Field(1).asString());
  if (!rows.empty()) return rows;

  // The text returned is the one just inserted, so memory and table agree. The insert belongs to
  // the caller's transaction, if there is one.
  const std::string all = neSourceText(RuleKey::NEType, kAllNETypes);
  executeSql(db, " insert into " + m_idTable + " values ( :ID,:NESource)", id, all);
  traceInfo("QzFMAlarmShieldPO::getFilterCond, add into tbl_alarm_shield_id a all record.");
  return {all};
}

}  // namespace Zovoru
