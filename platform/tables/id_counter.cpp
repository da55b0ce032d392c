#include "platform/tables/id_counter.h"

#include "platform/sql/command.h"

namespace Zovoru {

int32_t takeIds(SAConnection& db, const std::string& counter, size_t count) {
  const auto wanted = static_cast<int64_t>(count);
  const int32_t last = selectNumber(db,
                                    "insert into tbl_fm_counter values (:name, :count) "
                                    "on conflict (Name) do update set LastId = "
                                    "tbl_fm_counter.LastId + excluded.LastId returning LastId",
                                    counter, wanted);
  return static_cast<int32_t>(last - wanted + 1);
}

}  // namespace Zovoru
