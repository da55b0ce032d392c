#pragma once

#include <memory>
#include <utility>

#include "fm/statistic.h"
#include "platform/sql/table_names.h"
#include "platform/store/alarm_log.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {

inline TargetConditionCode inLogs(std::list<int32_t> logTypes) {
  TargetConditionCode condition;
  condition.LogTypes = std::move(logTypes);
  return condition;
}

inline TargetConditionCode currentAlarms() { return inLogs({LogCategory::CurrentAlarms}); }

class StatisticTest : public DatabaseTest {
 protected:
  // Into `record` and `itemIds`.
  int32_t run(const StatItem_t& request, const TargetConditionCode& condition = currentAlarms(),
              int32_t topN = 0) {
    return CAlmStatistic::Instance()->Statistic(kAlice.UserID, request, condition, record, itemIds,
                                                topN);
  }

  // Moves some of the alarm log into a second table, which is read first.
  static void splitAlarmLog(const std::string& older) {
    sql("create table older_alarms as select * from tbl_alm_log where " + older);
    sql("delete from tbl_alm_log where " + older);
    CAlarmLogMgr::instance()->setLogTableStrategy(
        std::make_shared<LogTableStrategy>(StringList{"older_alarms", kAlarmLogTable}));
  }

  StatItemRec_t record;
  StatItemIds itemIds;
};

}  // namespace Zovoru::test
