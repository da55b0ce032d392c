// The transactions that change rules together with their owners.
#include <algorithm>
#include <set>

#include "fm/auto_acknowledge.h"
#include "platform/host/string_map.h"
#include "platform/sql/tools.h"
#include "platform/tables/rule_relation.h"
#include "src/fm/fm_autoconfirm/rule_rows.h"

namespace Zovoru {
namespace {

// Writes changes of rules to the rule table and to the relation table that names their owners,
// within one transaction. Owners are replaced by deleting the relation rows and adding them again.
// Rules whose row turns out to be missing are collected, so that their owners go too and the
// caller learns of them. A level rule that disappears gets its default back in the same
// transaction. removeObjectFromDB also prepares the new memory state inside its transaction and
// adopts it only after success.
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

// Deleting goes by rule id alone.
FuncRuleRelationList ownerRowsOf(const AutoAckAttrList& rules) {
  FuncRuleRelationList rows;
  for (const AutoAckAttr_t& rule : rules) rows.push_back({rule.RuleId, FuncType::AutoAck});
  return rows;
}

// Whether the rule has a row. Nothing when the statement fails.
std::optional<bool> updateRow(SACommand& update, const AutoAckAttr_t& rule) {
  // Caught here so that the trace can show the statement. The exception ends here, and the empty
  // answer is what makes the caller give up its transaction.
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

// The rules among them that have no row. Nothing when a statement fails.
std::optional<AutoAckAttrList> updateRows(SAConnection& db, const std::string& table,
                                          const AutoAckAttrList& rules) {
  // The placeholders stand in the order in which updateRow passes its arguments, with RuleId last;
  // changing one order means changing the other.
  SACommand update(db, "update " + table +
                           " set Active=:active, AckType=:acktype, AckCond=:ackCond, "
                           "Memo=:memo where RuleId=:ruleid");
  AutoAckAttrList missing;
  for (const AutoAckAttr_t& rule : rules) {
    const std::optional<bool> found = updateRow(update, rule);
    // The first failed statement stops the loop. Rows updated before it are left for the
    // transaction to undo.
    if (!found.has_value()) return std::nullopt;
    if (!*found) missing.push_back(rule);
  }
  return missing;
}

// The rules among them that had no row. Throws SAException.
AutoAckAttrList deleteRows(SAConnection& db, const std::string& table,
                           const AutoAckAttrList& rules) {
  SACommand remove(db, "delete from " + table + " where RuleId=:ruleid");
  AutoAckAttrList missing;
  for (const AutoAckAttr_t& rule : rules) {
    remove.Execute(rule.RuleId);
    if (remove.RowsAffected() != 1) missing.push_back(rule);
  }
  return missing;
}

// Rules without a row lose their owners too: a relation row without its rule would refuse the id
// when a later rule gets it.
bool deleteRelations(SAConnection& db, const char* operation, const AutoAckAttrList& rules) {
  return relationsWritten(operation, "delRecord", relations().delRecordEx(db, ownerRowsOf(rules)));
}

// Every level has its rule, which the loading stores again when it is missing.
AutoAckAttrList levelRulesInPlaceOf(const AutoAckAttrList& rules) {
  // Only ids from -1 down to the negated highest level count, and the set drops duplicates. With 4
  // levels, the ids -2, -2, 7 and -9 give a single rule with id -2.
  const int32_t highestLevel = CRecStringMap::Instance()->getAlmLevelMax();
  std::set<int32_t> levels;
  for (const AutoAckAttr_t& rule : rules) {
    if (rule.RuleId < 0 && rule.RuleId >= -highestLevel) levels.insert(-rule.RuleId);
  }
  AutoAckAttrList seeded;
  for (const int32_t level : levels) {
    seeded.push_back(levelRule(level));
    // The trip through the text form gives memory the same conditions that a later reading of the
    // stored row would give.
    seeded.back().AckCond = parseString2AckCond(ackCondToString(seeded.back().AckCond));
  }
  return seeded;
}

// In the caller's transaction. Throws SAException.
int32_t storeLevelRules(SAConnection& db, const std::string& table, const AutoAckAttrList& seeded,
                        const char* operation) {
  if (insertRuleRows(db, table, seeded) != Result::Ok) return Result::Fail;
  return addOwnerlessRelations(db, seeded, operation);
}

}  // namespace

// Nothing is deleted first, unlike for an update, so a relation row left under one of the ids
// makes the whole addition fail.
bool QzFMAutoAckAlarm::addAttrToDB(SAConnection& db, const WorkList& work) const {
  if (insertRuleRows(db, tableName(), work.rules) != Result::Ok) return false;
  return relationsWritten("addAttrToDB", "addRecord",
                          relations().addRecordEx(db, relationRows(work.owners)));
}

bool QzFMAutoAckAlarm::updateAttrToDB(SAConnection& db, const WorkList& work,
                                      Written& written) const {
  std::optional<AutoAckAttrList> withoutRow = updateRows(db, tableName(), work.rules);
  if (!withoutRow.has_value()) return false;
  written.missing = std::move(*withoutRow);
  Owners updated = work.owners;
  // A rule without a row must not get an owner. With rules 5 and 6 given and no row for 6, the
  // relations of both are deleted and only that of 5 is added again.
  for (const AutoAckAttr_t& rule : written.missing) updated.erase(rule.RuleId);
  const bool replaced = deleteRelations(db, "UpdateAttrToDB", work.rules) &&
                        relationsWritten("UpdateAttrToDB", "addRecord",
                                         relations().addRecordEx(db, relationRows(updated)));
  if (!replaced) return false;
  // Only level rules that had no row are seeded; those just updated keep their new content.
  written.seeded = levelRulesInPlaceOf(written.missing);
  return storeLevelRules(db, tableName(), written.seeded, "QzFMAutoAckAlarm.updateAttrToDB") ==
         Result::Ok;
}

bool QzFMAutoAckAlarm::delAttrFromDB(SAConnection& db, const WorkList& work,
                                     Written& written) const {
  written.missing = deleteRows(db, tableName(), work.rules);
  if (!deleteRelations(db, "delAttrFromDB", work.rules)) return false;
  // Takes all the rules given, not just the missing ones: deleting rule -3 removes its row and
  // stores the default for level 3 in its place.
  written.seeded = levelRulesInPlaceOf(work.rules);
  return storeLevelRules(db, tableName(), written.seeded, "QzFMAutoAckAlarm::delAttrFromDB") ==
         Result::Ok;
}

int32_t QzFMAutoAckAlarm::removeObjectFromDB(const AutoAckAttrList& narrowed,
                                             const AutoAckAttrList& emptied) {
  constexpr const char* kOperation = "QzFMAutoAckAlarm::delMO";
  Held next;
  const int32_t result = withTransaction(kOperation, Result::Fail, [&](SAConnection& db) {
    // Starts with the rules that lost their last object and also takes in, below, the narrowed
    // ones whose row no longer exists. Both kinds lose their owners and leave memory.
    AutoAckAttrList gone = emptied;
    std::optional<AutoAckAttrList> withoutRow = updateRows(db, tableName(), narrowed);
    if (!withoutRow.has_value()) return Result::Fail;
    gone.splice(gone.end(), *withoutRow);
    // The list of missing rows is not needed here, since emptied rules are in gone whether or not
    // they had a row.
    deleteRows(db, tableName(), emptied);
    if (!deleteRelations(db, "delMO", gone)) return Result::Fail;
    const AutoAckAttrList seeded = levelRulesInPlaceOf(gone);
    const int32_t stored = storeLevelRules(db, tableName(), seeded, kOperation);
    if (stored != Result::Ok) return stored;
    // What memory will hold, built before the commit.
    next = copyHeld();
    // Has to come before hold, which does not overwrite: a seeded level rule has the id of the one
    // it replaces, and the old rule would otherwise stay.
    forget(next, gone);
    // Passes over narrowed rules that were just forgotten. After hold it would find the seeded
    // rule under the same id and overwrite it with the old content.
    holdStored(next, narrowed);
    hold(next, seeded);
    // Leaves out narrowed rules that had no row, so that no conditions are entered for them: with
    // 5 and 8 narrowed and 8 in gone, only 5 is updated.
    AutoAckAttrList kept = narrowed;
    kept.remove_if([&](const AutoAckAttr_t& rule) {
      return std::ranges::count(gone, rule.RuleId, &AutoAckAttr_t::RuleId) > 0;
    });
    updateAckCond(next, kept);
    return Result::Ok;
  });
  if (result != Result::Ok) return result;
  // Reached only after the transaction succeeded, so a failure leaves the held rules untouched.
  adopt(next);
  return Result::Ok;
}

// An id that is already present keeps its earlier rule, so callers that mean to replace one must
// forget it first.
void QzFMAutoAckAlarm::hold(Held& next, const AutoAckAttrList& rules) {
  for (const AutoAckAttr_t& rule : rules) next.m_mapAckAttr.emplace(rule.RuleId, rule);
}

// Replaces rules that are present and adds none, the opposite of hold.
void QzFMAutoAckAlarm::holdStored(Held& next, const AutoAckAttrList& rules) {
  for (const AutoAckAttr_t& rule : rules) {
    const auto held = next.m_mapAckAttr.find(rule.RuleId);
    if (held != next.m_mapAckAttr.end()) held->second = rule;
  }
}

// The conditions are kept apart from the rule map, so both have to drop the rules or the two would
// disagree.
void QzFMAutoAckAlarm::forget(Held& next, const AutoAckAttrList& rules) {
  for (const AutoAckAttr_t& rule : rules) next.m_mapAckAttr.erase(rule.RuleId);
  delAckCond(next, rules);
}

}  // namespace Zovoru
