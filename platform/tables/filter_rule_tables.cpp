/*
 * Hands out rule ids from a counter in memory that starts at the highest id found in the tables.
 * The tables are read until that succeeds once, and the mutex keeps two threads from getting the
 * same id.
 */
#include "platform/tables/filter_rule_tables.h"

#include <algorithm>
#include <limits>

#include "platform/sql/guard.h"
#include "platform/sql/tools.h"
#include "platform/tables/rule_relation.h"

namespace Zovoru {
namespace {

// Rows that have lost their rule count too, or a new rule would inherit them.
std::optional<int32_t> highestStoredId() {
  int32_t highest = 0;
  const int32_t result = withConnection(
      FMDB_CONNECTION_GUARD, "FMIdMgr::getFiltRuleID", Result::SelectFailed, [&](SAConnection& db) {
        const SqlText highestIn = "select max(ID) from ";
        const SqlText highestOwned =
            "select max(RuleID) from tbl_func_rule_relation where FuncType = :type";
        highest = std::max({kNoFilterRuleId, selectNumber(db, highestIn + kFilterRuleTable),
                            selectNumber(db, highestIn + kNESourceTable),
                            selectNumber(db, highestOwned, FuncType::Shield)});
        return Result::Ok;
      });
  return result == Result::Ok ? std::optional(highest) : std::nullopt;
}

}  // namespace

ACE_Thread_Mutex FMIdMgr::m_instanceMutex;
Singleton<FMIdMgr> FMIdMgr::m_instance{m_instanceMutex};

FMIdMgr* FMIdMgr::instance() { return m_instance.get(); }

int32_t FMIdMgr::getFiltRuleID() {
  MutexGuard guard(m_mutex);
  // A failed read leaves m_lastId without a value, so the next call tries again.
  if (!m_lastId) m_lastId = highestStoredId();
  // Raising the largest int32_t would overflow, so the counter stops there. Otherwise, with 17 as
  // the highest stored id, the calls give 18, then 19.
  if (!m_lastId || *m_lastId == std::numeric_limits<int32_t>::max()) return kNoFilterRuleId;
  return ++*m_lastId;
}

}  // namespace Zovoru
