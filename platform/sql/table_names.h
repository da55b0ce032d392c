// The three tables of records, which share one layout.
#pragma once

namespace Zovoru {

inline constexpr const char* kCurrentAlarmTable = "tbl_cur_alm";
inline constexpr const char* kAlarmLogTable = "tbl_alm_log";
inline constexpr const char* kEventLogTable = "tbl_event_log";

}  // namespace Zovoru
