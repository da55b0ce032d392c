/*
 * Reads and changes a stored set of alarm kinds, each a pair of NE type and alarm id. Both ways to
 * change it run insertKinds in a transaction through changeSet; one of them empties the table
 * first. When a change does not succeed, each kind of the request is filed with the same result,
 * not just the one that caused it.
 */
#include "platform/tables/admc_table.h"

#include <set>

#include "platform/sql/guard.h"
#include "platform/sql/tools.h"

namespace Zovoru {
namespace {

int32_t insertKinds(SAConnection& db, const std::list<AlarmInfo_t>& kinds) {
  // A conflict affects no row instead of raising an error, which is how a kind already stored is
  // recognised below.
  SACommand insert(db, "insert into tbl_admc_config values (:type, :id) on conflict do nothing");
  // The set drops repeats within the request, so only a kind already in the table counts as a
  // duplicate.
  for (const AlarmInfo_t kind : std::set(kinds.begin(), kinds.end())) {
    insert.Execute(kind.NEType, kind.AlarmID);
    if (insert.RowsAffected() == 0) return Result::DuplicateRule;
  }
  return Result::Ok;
}

int32_t changeSet(const char* operation, const std::list<AlarmInfo_t>& kinds, FailedKinds& failures,
                  const DatabaseWork& change) {
  const int32_t result = withTransaction(operation, Result::InsertFailed, change);
  if (result != Result::Ok) {
    for (const AlarmInfo_t kind : kinds) addFailedInfo(failures, kind, result);
  }
  return result;
}

}  // namespace

int32_t CADMCConfigTableOperator::getADMCConfigFromDB(std::list<AlarmInfo_t>& kinds) const {
  constexpr const char* kOperation = "CADMCConfigTableOperator::getADMCConfigFromDB";
  return withConnection(kOperation, Result::SelectFailed, [&](SAConnection& db) {
    SACommand select(db, "select NEType, AlarmID from tbl_admc_config order by NEType, AlarmID");
    select.Execute();
    // Filled apart from `kinds`, so the caller's list stays as it was when reading fails.
    std::list<AlarmInfo_t> stored;
    while (select.FetchNext()) {
      stored.push_back({select.Field(1).asLong(), select.Field(2).asLong()});
    }
    kinds = std::move(stored);
    return Result::Ok;
  });
}

int32_t CADMCConfigTableOperator::manageADMCConfig(const std::list<AlarmInfo_t>& kinds,
                                                   FailedKinds& failures) const {
  constexpr const char* kOperation = "CADMCConfigTableOperator::manageADMCConfig";
  return changeSet(kOperation, kinds, failures, [&](SAConnection& db) {
    // This comes before the inserts, or kinds that stay in the set would be refused as duplicates.
    CFMDBTools::truncateTable(db, "tbl_admc_config");
    return insertKinds(db, kinds);
  });
}

int32_t CADMCConfigTableOperator::addSingleADMCConfigRule(const std::list<AlarmInfo_t>& kinds,
                                                          FailedKinds& failures) const {
  return changeSet("CADMCConfigTableOperator::addSingleADMCConfigRule", kinds, failures,
                   [&](SAConnection& db) { return insertKinds(db, kinds); });
}

}  // namespace Zovoru
