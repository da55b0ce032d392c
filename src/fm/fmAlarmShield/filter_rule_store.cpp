/*
 * Writes filter rules to the database and deletes them from it. A rule is spread over two tables:
 * one row with its state, text and memo in m_ruleTable, and its NE sources, one per row, in
 * m_idTable. Shield and northbound rules share both tables, so each statement on rule rows must
 * respect the kind chosen in init, which has to run first because it also sets the table names.
 * Methods that take a connection neither commit nor roll back, so a caller that needs several
 * steps to hold together wraps them in a transaction.
 */
#include "fm/filter_rule_store.h"

#include "platform/alarm/rule_text.h"
#include "platform/base/batch_result.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/tables/filter_rule_tables.h"
#include "src/fm/fmAlarmShield/rule_rows.h"

namespace Zovoru {
namespace {

// Both kinds of rule share one table; the offset keeps northbound rows out of shield queries.
constexpr int32_t kNorthboundActiveOffset = 100;

}  // namespace

QzFMAlarmShieldPO::QzFMAlarmShieldPO() {
  const FunctionTrace scope("QzFMAlarmShieldPO::QzFMAlarmShieldPO");
}

// The names and the kind are set before CheckRules, which builds its SQL from the names. Its
// result is ignored on purpose.
int32_t QzFMAlarmShieldPO::init(bool northbound) {
  const FunctionTrace scope("QzFMAlarmShieldPO::init");
  m_ruleTable = kFilterRuleTable;
  m_idTable = kNESourceTable;
  m_isNB = northbound;
  CheckRules();  // The rules load whether or not the stray rows go.
  return Result::Ok;
}

// Deletes NE sources whose rule row is gone. The inner select takes rules of both kinds, because
// m_idTable does not tell them apart: limited to one kind, it would strip the sources from the
// rules of the other.
int32_t QzFMAlarmShieldPO::CheckRules() const {
  return withConnection(FMDB_CONNECTION_GUARD.giving(Result::Fail), "QzFMAlarmShieldPO::CheckRules",
                        Result::Fail, [&](SAConnection& db) {
                          executeSql(db, "delete from " + m_idTable +
                                             " where ID not in (select ID from " + m_ruleTable +
                                             " )");
                          return Result::Ok;
                        });
}

int32_t QzFMAlarmShieldPO::getRuleId() const { return FMIdMgr::instance()->getFiltRuleID(); }

// Added to Active on writing and taken off on reading: a northbound rule with Active 1 is stored
// as 101 and read back as 1.
int32_t QzFMAlarmShieldPO::activeOffset() const { return m_isNB ? kNorthboundActiveOffset : 0; }

// Must agree with activeOffset: shield rules are stored with 0 or 1, northbound ones with 100 or
// 101.
std::string QzFMAlarmShieldPO::ownKindSql() const { return m_isNB ? "Active > 99" : "Active < 2"; }

// The sources of the whole batch are copied in one statement, so a failure there ends the call
// before any rule row is written. After that each rule row fails alone and is counted. The value
// of failed is set only once the loop has run; an empty batch or a failed copy leaves it as it
// was.
int32_t QzFMAlarmShieldPO::addAlarmShieldAttr(SAConnection& db,
                                              const QzFMAlarmShieldAttrList& rules,
                                              const std::string& workTable,
                                              uint32_t& failed) const {
  if (rules.empty()) {
    traceInfo("QzFMAlarmShieldPO::addAlarmShieldAttr, FilterConds size = 0");
    return Result::Ok;
  }
  if (const int32_t copied = copyNESources(db, workTable); copied != Result::Ok) return copied;
  FailedIds failures;
  for (const QzFMAlarmShieldAttr& rule : rules) {
    const int32_t result = insertRuleRow(db, rule);
    if (result != Result::Ok) addFailedId(failures, rule.FilterID, result);
  }
  failed = countFailedIds(failures);
  return batchResult(failures, rules.size());
}

int32_t QzFMAlarmShieldPO::addAlarmShieldAttr(SAConnection& db, const QzFMAlarmShieldAttr& rule,
                                              const std::string& workTable) const {
  const int32_t copied = copyNESources(db, workTable);
  return copied == Result::Ok ? insertRuleRow(db, rule) : copied;
}

// Copies every row of the working table, so that table must hold just the rules being added. The
// order by rowid keeps the values in the order given, which matters because the marker of all NEs
// counts only as the first value of its condition.
int32_t QzFMAlarmShieldPO::copyNESources(SAConnection& db, const std::string& workTable) const {
  constexpr const char* kStep = "QzFMAlarmShieldPO::addAlarmShieldAttr add NE and NEType failed!";
  return reportingErrors(kStep, Result::WriteFailed, [&] {
    executeSql(db, "insert into " + m_idTable + " select ID,NESource from " + workTable +
                       " order by rowid");
    return Result::Ok;
  });
}

// Writes only the row in m_ruleTable; the NE sources come from copyNESources.
int32_t QzFMAlarmShieldPO::insertRuleRow(SAConnection& db, const QzFMAlarmShieldAttr& rule) const {
  RuleRows row = rowsOf(rule);
  row.active += activeOffset();
  traceInfo("addAlarmShieldAttr, ID:%d,active:%d,rule:%s,Memo:%s", rule.FilterID, row.active,
            row.text, row.memo);
  return reportingErrors("QzFMAlarmShieldPO::addAlarmShieldAttr", Result::WriteFailed, [&] {
    executeSql(db, " insert into " + m_ruleTable + " values (:ID, :Active, :AlarmRule, :Memo)",
               rule.FilterID, row.active, Clob{row.text}, row.memo);
    return Result::Ok;
  });
}

// Replaces a rule by deleting it and adding it anew under the same ID. A rule that is not stored
// ends the update with NothingToDelete. When the add fails the delete has already been done, so
// both must run in one transaction of the caller.
int32_t QzFMAlarmShieldPO::updataAlarmShieldAttr(SAConnection& db, const QzFMAlarmShieldAttr& rule,
                                                 const std::string& workTable) const {
  if (const int32_t deleted = delAlarmShieldAttr(db, rule); deleted != Result::Ok) {
    traceError(
        "QzFMAlarmShieldPO::updataAlarmShieldAttr>>delAlarmShieldAttr,res:%d, "
        "FilterCond.FilterID:%d",
        deleted, rule.FilterID);
    return deleted;
  }
  const int32_t added = addAlarmShieldAttr(db, rule, workTable);
  if (added != Result::Ok) {
    traceError(
        "QzFMAlarmShieldPO::updataAlarmShieldAttr>>addAlarmShieldAttr,addResult:%d, "
        "FilterCond.FilterID:%d",
        added, rule.FilterID);
  }
  return added;
}

int32_t QzFMAlarmShieldPO::delAlarmShieldAttr(SAConnection& db,
                                              const QzFMAlarmShieldAttr& rule) const {
  const int32_t id = rule.FilterID;
  if (id <= 0) {
    traceError("QzFMAlarmShieldPO delAlarmShieldAttr ID<=0 , ID = %d", id);
    return Result::Fail;
  }
  // m_idTable has no column for the kind, so the sources are spared when the ID belongs to a rule
  // of the other kind. If rule 7 is stored with Active 101, a shield store deletes nothing from
  // either table and answers NothingToDelete.
  const std::string otherKind = "select ID from " + m_ruleTable + " where not " + ownKindSql();
  return reportingErrors("QzFMAlarmShieldPO::delAlarmShieldAttr", Result::Fail, [&] {
    const int64_t sources = executeSql(
        db, "delete from " + m_idTable + " where ID=:ID and ID not in (" + otherKind + ")", id);
    const int64_t rows =
        executeSql(db, "delete from " + m_ruleTable + " where ID=:ID and " + ownKindSql(), id);
    traceInfo("QzFMAlarmShieldPO::delAlarmShieldAttr,RuleID =[%d],del  tbl_id:%d,tbl_rule:%d.", id,
              sources, rows);
    // Sources that had lost their rule row still count as a deletion, so the remains of a
    // half-stored rule can be cleared.
    if (rows == 1 || sources > 0) return Result::Ok;
    traceError("QzFMAlarmShieldPO::delAlarmShieldAttr the delete rule is not exist. RuleID = [%d]",
               id);
    return Result::NothingToDelete;
  });
}

}  // namespace Zovoru
