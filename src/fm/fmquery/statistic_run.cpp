/*
 * Decides what a statistic counts and drives its steps. The request's selectors become a list of
 * chosen items with their column positions, the time range becomes the tables of each log
 * category, and the condition's log types become the views to read. The later steps build
 * statements from these, fetch rows and fill the record. They share their results through the
 * run's members, so their order is fixed.
 */
#include "src/fm/fmquery/statistic_run.h"

#include <algorithm>
#include <array>

#include "platform/host/services.h"
#include "platform/host/system_attributes.h"
#include "platform/store/alarm_log.h"
#include "platform/store/current_alarms.h"
#include "platform/store/event_log.h"

namespace Zovoru::Statistics {
namespace {

// A strategy may be the host's, and so may throw.
int32_t appendTables(const LogTableStrategy& strategy, const char* log, const TimeRange& range,
                     StringList& tables) {
  // The names are gathered in a list of their own, so a failing strategy adds nothing to the
  // tables.
  StringList names;
  const int32_t result = callHost("LogTableStrategy::getLogTableNames", Result::Fail,
                                  [&](auto&) { return strategy.getLogTableNames(range, names); });
  if (result != Result::Ok) {
    traceError("CAlmStatistic::initStatisticTableCond: %s::getLogTableInfos fail!", log);
  }
  tables.splice(tables.end(), names);
  return result;
}

}  // namespace

// The request, condition, record and id list are held by reference and have to outlive the run.
Run::Run(const StatItem_t& request, const TargetConditionCode& condition, int32_t topN,
         bool countSpecialAlarms, StatItemRec_t& record, StatItemIds& itemIds)
    : m_request(request),
      m_condition(condition),
      m_topN(topN),
      m_countSpecialAlarms(countSpecialAlarms),
      m_zoneOffset(CSysAttr::Instance()->GetSvrTimeZone() - CSysAttr::kTimeZoneBias),
      m_record(record),
      m_itemIds(itemIds) {}

// The first failing step ends the run, and its result code goes back to the caller unchanged.
int32_t Run::execute() {
  struct Step {
    int32_t (Run::*take)();
    const char* failure;
  };
  // A topN of zero or less means no ranking. Ranking changes how items are chosen and how rows are
  // reduced, and adds a final sort.
  const bool ranked = m_topN > 0;
  const std::array steps{
      ranked ? Step{&Run::CreateStatItemIDOrder, "CreateStatItemIDOrder Failed"}
             : Step{&Run::CreateStatItemID, "CreateStatItemID Failed"},
      Step{&Run::initStatisticTableCond, "initStatisticTableCond Failed"},
      Step{&Run::CreateStatSQLCond, "CreateStatSQLCond Failed"},
      Step{&Run::CreateStatMemTable, "CreateStatMemTable Failed"},
      ranked ? Step{&Run::CreateStatTmpRltTopn, "CreateStatTmpRltTopn Failed!"}
             : Step{&Run::CreateStatTmpRlt, "CreateStatTmpRlt Failed!"},
      Step{&Run::CreateStatRlt, "CreateStatRlt Failed!"},
  };
  for (const auto& [take, failure] : steps) {
    if (const int32_t result = (this->*take)(); result != Result::Ok) {
      traceError("CAlmStatistic::Statistic: %s", failure);
      return result;
    }
  }
  // Sorting has to wait for the finished matrix, since it moves the cells together with the first
  // item's values.
  if (ranked) SortRltbyTopn();
  return Result::Ok;
}

// A positive selector merely switches an item on; the order is that of the table. With Day = 1 and
// NEType = 2, NEType still comes first.
int32_t Run::CreateStatItemID() {
  const StepTrace scope("CAlmStatistic::CreateStatItemID");
  for (const Item& item : allItems()) {
    if (m_request.*item.selector > 0) choose(item);
  }
  return checkItemCount();
}

// Here the selector is the item's place, and the first item is the one that gets ranked. With Day
// = 1 and NEType = 2, Day comes first. Items with the same place follow in table order, and unused
// places are skipped.
int32_t Run::CreateStatItemIDOrder() {
  const StepTrace scope("CAlmStatistic::CreateStatItemIDOrder");
  for (int8_t position = 1; position <= kMaxStatItems; ++position) {
    for (const Item& item : allItems()) {
      if (m_request.*item.selector == position) choose(item);
    }
  }
  return checkItemCount();
}

// An item starts where the fields of the earlier ones end. After AlarmName, which has two fields,
// the next item starts at column 2. createStatement adds the fields in the same order.
void Run::choose(const Item& item) {
  size_t columns = 0;
  for (const ChosenItem& earlier : m_items) columns += earlier.item->fields.size();
  m_items.push_back({&item, columns});
  m_itemIds.push_back(item.id);
}

int32_t Run::checkItemCount() const {
  if (!m_items.empty() && std::ssize(m_items) <= kMaxStatItems) return Result::Ok;
  traceError("CreateStatItemID,IDs size = %d", m_items.size());
  return Result::InvalidInput;
}

// Null means that Status was not chosen. The pointer leads into m_items, so it holds only while
// that list does not grow.
const Run::ChosenItem* Run::statusItem() const {
  for (const ChosenItem& chosen : m_items) {
    if (chosen.item->id == StatItemId::Status) return &chosen;
  }
  return nullptr;
}

int32_t Run::initStatisticTableCond() {
  const auto eventStrategy = CEventLogMgr::instance()->getLogTableStrategy();
  const auto alarmStrategy = CAlarmLogMgr::instance()->getLogTableStrategy();
  if (!eventStrategy || !alarmStrategy) {
    traceError("CAlmStatistic::initStatisticTableCond: LogTableStrategy get fail!");
    return Result::Fail;
  }
  StringList& current = m_tables[LogCategory::CurrentAlarms] = {kCurrentAlarmTable};
  StringList& history = m_tables[LogCategory::HistoryAlarms];
  StringList& events = m_tables[LogCategory::Events];
  // In this case the history view reads the current table too. The membership conditions of the
  // two views exclude each other, so no record counts in both.
  if (CurAlmMgr::instance()->getDelHisAlmAtOnce() == 0) history = current;

  const TimeRange& range = m_condition.getTimeRange();
  int32_t result = appendTables(*eventStrategy, "CEventLogMgr", range, events);
  if (result == Result::Ok) result = appendTables(*alarmStrategy, "CAlarmLogMgr", range, history);
  if (result != Result::Ok) return result;
  traceError(
      "CAlmStatistic::initStatisticTableCond, uiCurTabNum =%d,              uiHisTabNum = %d, "
      "uiEventTabNum =%d ",
      current.size(), history.size(), events.size());
  return Result::Ok;
}

// Without log types, events and history are read, but not current alarms. Unsupported types are
// skipped and repeated ones dropped, so no view counts twice: 3, 9, 3 leaves just 3.
void Run::getStatViews() {
  std::list<int32_t> logTypes;
  m_condition.getLogType(logTypes);
  if (logTypes.empty()) logTypes = {LogCategory::Events, LogCategory::HistoryAlarms};
  for (const int32_t logType : logTypes) {
    if (logType < LogCategory::CurrentAlarms || logType > LogCategory::HistoryAlarms) {
      traceError("CAlmStatistic::CreateStatSQLCond: Log type:%d not supported!", logType);
    } else if (std::ranges::count(m_views, logType) == 0) {
      m_views.push_back(static_cast<View>(logType));
    }
  }
}

}  // namespace Zovoru::Statistics
