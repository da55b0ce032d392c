/*
 * Gives out blocks of numbers from one row per counter in tbl_fm_counter. A single statement
 * creates or advances the row, so that two connections cannot get the same block. takeIdsAbove
 * builds on takeIds and moves a counter that has fallen behind.
 */
#include "platform/tables/id_counter.h"

#include "platform/base/trace.h"
#include "platform/sql/command.h"

namespace Zovoru {

int32_t takeIds(SAConnection& db, const std::string& counter, size_t count) {
  const auto wanted = static_cast<int64_t>(count);
  const int32_t last = selectNumber(db,
                                    "insert into tbl_fm_counter values (:name, :count) "
                                    "on conflict (Name) do update set LastId = "
                                    "tbl_fm_counter.LastId + excluded.LastId returning LastId",
                                    counter, wanted);
  // LastId is the last number given out: from 10, a count of 3 makes it 13, and 13 - 3 + 1 = 11 is
  // returned.
  return static_cast<int32_t>(last - wanted + 1);
}

int32_t takeIdsAbove(SAConnection& db, const std::string& counter, size_t count, int64_t inUse) {
  const int32_t first = takeIds(db, counter, count);
  if (first > inUse) return first;
  traceError(
      "takeIds, the counter %s gave %d, but numbers up to %d are in use: the database has "
      "been restored or has failed over beneath the service",
      counter, first, inUse);
  // With 20 in use and a count of 3, the block is 21 to 23 and LastId becomes 23.
  const auto last = inUse + static_cast<int64_t>(count);
  executeSql(db, "update tbl_fm_counter set LastId = :last where Name = :name", last, counter);
  return static_cast<int32_t>(inUse + 1);
}

}  // namespace Zovoru
