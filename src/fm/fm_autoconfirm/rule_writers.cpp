// The transactions that change rules together with their owners.
#include "fm/auto_acknowledge.h"
#include "platform/sql/tools.h"
#include "platform/tables/rule_relation.h"
#include "src/fm/fm_autoconfirm/rule_rows.h"

namespace Zovoru {
namespace {

const CFuncRuleRelationMgr& relations() { return *CFuncRuleRelationMgr::instance(); }

FuncRuleRelationList relationRows(const std::map<int32_t, std::string>& owners) {
  FuncRuleRelationList rows;
  for (const auto& [ruleId, owner] : owners) rows.push_back({ruleId, FuncType::AutoAck, owner});
  return rows;
}

// Traces the result of a write to the relation table unless it is Ok.
bool relationsWritten(const char* operation, const char* write, int32_t result) {
  if (result == Result::Ok) return true;
  traceError("QzFMAutoAckAlarm::%s, CFuncRuleRelationMgr %s siRet = [%d]", operation, write,
             result);
  return false;
}

int32_t outcome(uint32_t failed, const AutoAckAttrList& rules) {
  if (failed >= rules.size()) return Result::Fail;
  return failed == 0 ? Result::Ok : Result::Partial;
}

int32_t allFailed(uint32_t& failed, const AutoAckAttrList& rules) {
  failed = static_cast<uint32_t>(rules.size());
  return Result::Fail;
}

// Whether the rule has a row. Nothing when the statement fails.
std::optional<bool> updateRow(SACommand& update, const AutoAckAttr_t& rule) {
  try {
    update.Execute(rule.Active, rule.AckType, Clob{ackCondToString(rule.AckCond)}, rule.Memo,
                   rule.RuleId);
    return update.RowsAffected() == 1;
  } catch (const SAException& error) {
    traceError("QzFMAutoAckAlarm::UpdateAttrToDB  update error, sql is: %s", update.CommandText());
    CFMDBTools::showDBErrMsg(error, "QzFMAutoAckAlarm::UpdateAttrToDB");
    return std::nullopt;
  }
}

bool replaceRelations(SAConnection& db, const FuncRuleRelationList& rows) {
  return relationsWritten("UpdateAttrToDB", "delRecord", relations().delRecordEx(db, rows)) &&
         relationsWritten("UpdateAttrToDB", "addRecord", relations().addRecordEx(db, rows));
}

}  // namespace

int32_t QzFMAutoAckAlarm::addAttrToDB(const AutoAckAttrList& rules, const Owners& owners) {
  const int32_t result =
      withTransaction("QzFMAutoAckAlarm::addAttrToDB", Result::Fail, [&](SAConnection& db) {
        if (insertRuleRows(db, tableName(), rules) != Result::Ok) return Result::Fail;
        const int32_t added = relations().addRecordEx(db, relationRows(owners));
        return relationsWritten("addAttrToDB", "addRecord", added) ? Result::Ok : Result::Fail;
      });
  if (result != Result::Ok) return result;
  Write_Lock_Guard guard(m_rwAttr);
  for (const AutoAckAttr_t& rule : rules) m_mapAckAttr.emplace(rule.RuleId, rule);
  return Result::Ok;
}

int32_t QzFMAutoAckAlarm::updateAttrToDB(const AutoAckAttrList& rules, const Owners& owners,
                                         uint32_t& failed) {
  failed = 0;
  const int32_t result =
      withTransaction("QzFMAutoAckAlarm.updateAttrToDB", Result::Fail, [&](SAConnection& db) {
        SACommand update(db, "update " + tableName() +
                                 " set Active=:active, AckType=:acktype, AckCond=:ackCond, "
                                 "Memo=:memo where RuleId=:ruleid");
        Owners updated = owners;
        for (const AutoAckAttr_t& rule : rules) {
          const std::optional<bool> found = updateRow(update, rule);
          if (!found.has_value()) return Result::Fail;
          if (*found) continue;
          updated.erase(rule.RuleId);
          ++failed;
        }
        if (!replaceRelations(db, relationRows(updated))) return allFailed(failed, rules);
        return outcome(failed, rules);
      });
  if (!Result::isOkOrPartial(result)) return result;
  Write_Lock_Guard guard(m_rwAttr);
  for (const AutoAckAttr_t& rule : rules) {
    const auto held = m_mapAckAttr.find(rule.RuleId);
    if (held != m_mapAckAttr.end()) held->second = rule;
  }
  return result;
}

int32_t QzFMAutoAckAlarm::delAttrFromDB(const AutoAckAttrList& rules, uint32_t& failed) {
  failed = 0;
  const int32_t result =
      withTransaction("QzFMAutoAckAlarm::delAttrFromDB", Result::Fail, [&](SAConnection& db) {
        SACommand remove(db, "delete from " + tableName() + " where RuleId=:ruleid");
        FuncRuleRelationList deleted;
        for (const AutoAckAttr_t& rule : rules) {
          remove.Execute(rule.RuleId);
          if (remove.RowsAffected() == 1) deleted.push_back({rule.RuleId, FuncType::AutoAck});
        }
        failed = static_cast<uint32_t>(rules.size() - deleted.size());
        if (!relationsWritten("delAttrFromDB", "delRecord", relations().delRecordEx(db, deleted))) {
          return allFailed(failed, rules);
        }
        return outcome(failed, rules);
      });
  if (!Result::isOkOrPartial(result)) {
    traceError("QzFMAutoAckAlarm::delAttrFromDB fail!");
    return result;
  }
  Write_Lock_Guard guard(m_rwAttr);
  for (const AutoAckAttr_t& rule : rules) m_mapAckAttr.erase(rule.RuleId);
  return result;
}

}  // namespace Zovoru
