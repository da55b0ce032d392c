/*
 * Finds the rules that name an object and takes the object out of their stored NE sources.
 * getDelIDAndUpdateRules sorts the rules into those that name nothing else and those that keep
 * another source; delMO then deletes the first group whole and only the matching sources of the
 * second. Both build on the same pair of conditions, so what is searched for is also what is
 * removed. They should run on one connection, with the changes in a transaction of the caller,
 * because delMO stops at its first failure.
 */
#include "fm/filter_rule_store.h"
#include "platform/base/trace.h"
#include "platform/sql/guard.h"
#include "platform/sql/tools.h"
#include "src/fm/fmAlarmShield/conditions.h"

namespace Zovoru {
namespace {

constexpr const char* kDelMO = "QzFMAlarmShieldPO::delMO";

SACondition neSourceIs(FdnMatch match, const char* key, const std::string& fdn) {
  // The empty FDN names no object, but every source would be below a bare "FDN=".
  return CFMDBTools::getFDNFiltSql(fdn.empty() ? "" : neSourceText(key, fdn), match, "NESource");
}

// A source can name the object under either key, so one match is enough.
SACondition namesObject(const std::string& fdn) {
  return anyOf({neSourceIs(FdnMatch::Inside, RuleKey::Fdn, fdn),
                neSourceIs(FdnMatch::Inside, RuleKey::NE, fdn)});
}

// Both tests must hold. A source has one key and so lies outside the pattern of the other key
// anyway; joined by "or", the object's own source would count as something else.
SACondition namesSomethingElse(const std::string& fdn) {
  return allOf({neSourceIs(FdnMatch::Outside, RuleKey::Fdn, fdn),
                neSourceIs(FdnMatch::Outside, RuleKey::NE, fdn)});
}

}  // namespace

int32_t QzFMAlarmShieldPO::getDelIDAndUpdateRules(SAConnection& db, const std::string& fdn,
                                                  RuleIdSet& deleteIds,
                                                  RuleIdSet& updateIds) const {
  return reportingErrors(kDelMO, Result::Fail, [&] {
    const RuleIdSet ids = rulesNaming(db, fdn);
    if (ids.empty()) traceDebug("delMO, No Shield Rule need delete!");
    // When A is removed, a rule that names A and B goes to updateIds, and a rule that names only
    // A, or A and objects inside it, goes to deleteIds.
    for (const int32_t id : ids) (hasOtherNESource(db, id, fdn) ? updateIds : deleteIds).insert(id);
    return Result::Ok;
  });
}

// The kind is tested through m_ruleTable, as the sources do not carry it. A rule with several
// matching sources gives several rows, which the set reduces to one ID.
RuleIdSet QzFMAlarmShieldPO::rulesNaming(SAConnection& db, const std::string& fdn) const {
  const std::string ownKind = "select ID from " + m_ruleTable + " where " + ownKindSql();
  SACommand select(db, "select ID from " + m_idTable + " where " + namesObject(fdn) +
                           " and (ID in (" + ownKind + "))");
  traceInfo("QzFMAlarmShieldPO::delMO, sql1:%s", select.CommandText());
  select.setOption("PreFetchRows", kPreFetchRows);
  select.Execute();
  RuleIdSet ids;
  while (select.FetchNext()) ids.insert(select.Field(1).asLong());
  return ids;
}

bool QzFMAlarmShieldPO::hasOtherNESource(SAConnection& db, int32_t id,
                                         const std::string& fdn) const {
  const SqlText count =
      "select count(*) from " + m_idTable + " where ID = :ID and " + namesSomethingElse(fdn);
  traceInfo("QzFMAlarmShieldPO::delMO, sql2:%s", count.text());
  return selectNumber(db, count, id) > 0;
}

// Expects the two sets from getDelIDAndUpdateRules for the same FDN. A rule in deleteIds that is
// no longer stored makes the call fail, since anything but Ok from delAlarmShieldAttr ends it. The
// entries added to deleted carry only the ID, not the conditions.
int32_t QzFMAlarmShieldPO::delMO(SAConnection& db, const std::string& fdn,
                                 const RuleIdSet& deleteIds, const RuleIdSet& updateIds,
                                 QzFMAlarmShieldAttrList& deleted) const {
  const FunctionTrace scope(kDelMO);
  if (deleteIds.empty() && updateIds.empty()) {
    traceError("QzFMAlarmShieldPO::delMO>>IDSet is empty.");
  }
  for (const int32_t id : deleteIds) {
    if (delAlarmShieldAttr(db, {id}) != Result::Ok) {
      traceError("QzFMAlarmShieldPO::delMO>>delAlarmShieldAttr failed,ruleID(%d)", id);
      return Result::Fail;
    }
    deleted.push_back({id});
  }
  // Without rules to update there is no ID list to build the next statement from.
  if (updateIds.empty()) return Result::Ok;
  return deleteNESources(db, namesObject(fdn) + " and " + isAnyOf("ID", updateIds));
}

// Matches the exact marker text under both keys, so other sources of the rule stay.
int32_t QzFMAlarmShieldPO::dropAllObjectsMarkers(SAConnection& db, int32_t id) const {
  const std::string marker(kAllObjectsFdn);
  return deleteNESources(
      db, SACondition("ID = ?", {int64_t{id}}) + " and " +
              SACondition("NESource in (?, ?)",
                          {neSourceText(RuleKey::Fdn, marker), neSourceText(RuleKey::NE, marker)}));
}

int32_t QzFMAlarmShieldPO::deleteNESources(SAConnection& db, const SACondition& rows) const {
  const SqlText statement = "delete from " + m_idTable + " where " + rows;
  traceInfo("QzFMAlarmShieldPO::delMO selectorSQL:%s", statement.text());
  const int32_t result = reportingErrors(kDelMO, Result::Fail, [&] {
    executeSql(db, statement);
    return Result::Ok;
  });
  if (result != Result::Ok) {
    traceError("QzFMAlarmShieldPO::delMO>>updateIDSet failed, selectorSQL(%s)", statement.text());
  }
  return result;
}

}  // namespace Zovoru
