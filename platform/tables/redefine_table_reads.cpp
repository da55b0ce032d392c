/*
 * Reads stored rules and checks new ones against them. Most reads go through readRules, which
 * fetches the rule rows and then their NEs under the same condition and joins them by rule id.
 * checkExist and checkConflict load the stored rules first and then split the caller's lists in
 * memory. Because several statements make up one read, a change in between could pair a rule with
 * the wrong NEs.
 */
#include <algorithm>
#include <vector>

#include "platform/alarm/validity.h"
#include "platform/sql/guard.h"
#include "platform/tables/internal/redefine_rows.h"
#include "platform/tables/redefine_table.h"

namespace Zovoru {
namespace {

// The condition is applied to the rule table in the subselect, so it may name columns such as
// NEType that the NE table is not asked for.
std::map<int32_t, std::set<std::string>> readNEsByRule(SAConnection& db,
                                                       const SACondition& wanted) {
  SACommand select(db,
                   "select RuleID, FDN from tbl_alarm_redefine_ne where RuleID in "
                   "(select RuleID from tbl_alarm_redefine where " +
                       wanted + ")");
  select.Execute();
  std::map<int32_t, std::set<std::string>> nes;
  while (select.FetchNext()) nes[select.Field(1).asLong()].insert(select.Field(2).asString());
  return nes;
}

int32_t readRules(const char* operation, const SACondition& wanted, RedefineAttrList& rules) {
  return withConnection(operation, Result::SelectFailed, [&](SAConnection& db) {
    SACommand select(db, "select * from tbl_alarm_redefine where " + wanted +
                             " order by NEType, AlarmID, RuleID");
    select.Execute();
    RedefineAttrList found;
    while (select.FetchNext()) found.push_back(ruleOfRow(select));
    auto nes = readNEsByRule(db, wanted);
    // A rule without NE rows gets an empty set here, as the lookup creates one.
    for (CAlarmRedefineAttr& rule : found) rule.m_NEs = std::move(nes[rule.m_RuleID]);
    // Assigned only after both reads, so an exception from either leaves the caller's list alone.
    rules = std::move(found);
    return Result::Ok;
  });
}

// Whether one of `fdns` is one of `parents` or lies below one.
bool anyInside(const std::set<std::string>& fdns, const std::set<std::string>& parents) {
  return std::ranges::any_of(parents, [&](const std::string& parent) {
    // In a sorted set, the names that begin with `parent` stand together from lower_bound on. For
    // "b" in {"a", "b", "b1", "c"} the walk starts at "b" and ends at "c". The prefix only narrows
    // the search; isFdnParent decides.
    for (auto fdn = fdns.lower_bound(parent); fdn != fdns.end() && fdn->starts_with(parent);
         ++fdn) {
      if (CAlmValidCheck::isFdnParent(parent, *fdn, true)) return true;
    }
    return false;
  });
}

bool conflict(const CAlarmRedefineAttr& one, const CAlarmRedefineAttr& other) {
  // Checks both directions, since either rule may name the higher object. A rule for all networks
  // overlaps every rule of its kind, whatever NEs are listed.
  return one.m_AlarmInfo == other.m_AlarmInfo &&
         (one.m_IsAllNetwork || other.m_IsAllNetwork || anyInside(one.m_NEs, other.m_NEs) ||
          anyInside(other.m_NEs, one.m_NEs));
}

}  // namespace

int32_t CAlarmRedefineTableOperator::getMaxRuleID(int32_t& id) const {
  return queryNumber("CAlarmRedefineTableOperator::getMaxRuleID",
                     "select max(RuleID) from tbl_alarm_redefine", id);
}

int32_t CAlarmRedefineTableOperator::getRuleNum(int32_t& count) const {
  return queryNumber("CAlarmRedefineTableOperator::getRuleNum",
                     "select count(*) from tbl_alarm_redefine", count);
}

int32_t CAlarmRedefineTableOperator::getAllAttr(RedefineAttrList& rules) const {
  return readRules("CAlarmRedefineTableOperator::getAllAttr", "1 = 1", rules);
}

int32_t CAlarmRedefineTableOperator::getAttrsOfKind(AlarmInfo_t kind,
                                                    RedefineAttrList& rules) const {
  return readRules("CAlarmRedefineTableOperator::getAttrsOfKind",
                   {"NEType = ? and AlarmID = ?", {kind.NEType, kind.AlarmID}}, rules);
}

RedefineAttrList CAlarmRedefineTableOperator::readRenamingRules(SAConnection& db) {
  // Inactive rules are passed over, and so is a NewName that is empty or NULL, since a comparison
  // with NULL is not true in SQL.
  SACommand select(db,
                   "select * from tbl_alarm_redefine where Active <> 0 and NewName <> '' "
                   "order by NEType, AlarmID, RuleID");
  select.Execute();
  RedefineAttrList rules;
  while (select.FetchNext()) rules.push_back(ruleOfRow(select));
  return rules;
}

int32_t CAlarmRedefineTableOperator::getStoredForms(const RedefineAttrList& rules,
                                                    RedefineAttrsById& stored) const {
  std::vector<int32_t> ids;
  for (const CAlarmRedefineAttr& rule : rules) ids.push_back(rule.m_RuleID);
  RedefineAttrList found;
  const int32_t result =
      readRules("CAlarmRedefineTableOperator::getStoredForms", isAnyOf("RuleID", ids), found);
  // Adds to the map or overwrites entries, and does not clear it. After a failed read `found` is
  // empty, so nothing is added.
  for (const CAlarmRedefineAttr& rule : found) stored[rule.m_RuleID] = rule;
  return result;
}

int32_t CAlarmRedefineTableOperator::checkExist(RedefineAttrList& rules,
                                                RedefineAttrList& missing) const {
  RedefineAttrsById stored;
  // Leaves before either list is touched; otherwise a failed read would make every rule look
  // missing.
  if (const int32_t read = getStoredForms(rules, stored); read != Result::Ok) return read;
  const auto isMissing = [&](const auto& rule) { return !stored.contains(rule.m_RuleID); };
  // Copies before removing, because remove_if destroys the elements it takes out.
  std::ranges::copy_if(rules, std::back_inserter(missing), isMissing);
  rules.remove_if(isMissing);
  return Result::Ok;
}

int32_t CAlarmRedefineTableOperator::checkConflict(bool rewriting, OwnedRedefineAttrList& rules,
                                                   RedefineAttrList& conflicting,
                                                   std::list<int32_t>& storedIds) const {
  // Selecting by AlarmID alone can also bring in rules of another NEType; conflict() compares the
  // whole kind and discards those.
  std::vector<int32_t> alarmIds;
  for (const OwnedRedefineAttr& owned : rules) alarmIds.push_back(owned.Rule.m_AlarmInfo.AlarmID);
  RedefineAttrList stored;
  const int32_t read =
      readRules("CAlarmRedefineTableOperator::checkConflict", isAnyOf("AlarmID", alarmIds), stored);
  if (read != Result::Ok) return read;

  std::set<int32_t> hit;
  OwnedRedefineAttrList staying;
  for (OwnedRedefineAttr& owned : rules) {
    const CAlarmRedefineAttr& rule = owned.Rule;
    // Compares only with earlier rules that stay, so a refused rule does not block later ones. If
    // rule 2 conflicts with 1, and 3 only with 2, then 1 and 3 stay.
    bool refused = std::ranges::any_of(
        staying, [&](const OwnedRedefineAttr& earlier) { return conflict(rule, earlier.Rule); });
    for (const CAlarmRedefineAttr& other : stored) {
      // When rule 4 is rewritten, its stored form is skipped, but a stored rule 5 that overlaps it
      // still counts. The loop does not stop at the first hit, so that all the ids are collected.
      if ((rewriting && other.m_RuleID == rule.m_RuleID) || !conflict(rule, other)) continue;
      hit.insert(other.m_RuleID);
      refused = true;
    }
    if (refused) {
      conflicting.push_back(rule);
    } else {
      staying.push_back(std::move(owned));
    }
  }
  rules = std::move(staying);
  // The set names each stored rule once and in ascending order: hits on 9, 4 and 9 append 4, 9.
  storedIds.insert(storedIds.end(), hit.begin(), hit.end());
  return Result::Ok;
}

}  // namespace Zovoru
