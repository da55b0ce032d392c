// One statistic from its request to its record. The database groups and counts each table; the run
// collects the values that occur in the rows and adds the rows up in one matrix.
// It belongs to one thread and shares nothing with other runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/alarm/condition.h"
#include "platform/base/calculate_time.h"
#include "platform/sql/statement_builder.h"
#include "src/fm/fmquery/statistic_items.h"

namespace Zovoru::Statistics {

// A log category, see LogCategory.
using View = int8_t;

using StatRWDBTable_t = std::map<View, StringList>;
using StatSQLCond_t = std::map<View, std::vector<SASelectStatment>>;  // One for each table.

// The columns of each item in turn, and last the number of records.
using Row = std::vector<int32_t>;
// The rows of all tables, in the order of the views.
using StatMemTable_t = std::vector<Row>;

// Traces a step's entry, its duration and its exit.
class StepTrace {
 public:
  explicit StepTrace(const char* name) : m_scope(name), m_timer(name) {}

 private:
  FunctionTrace m_scope;
  CCalculateTime m_timer;
};

class Run {
 public:
  // The record and the item ids start empty.
  Run(const StatItem_t& request, const TargetConditionCode& condition, int32_t topN,
      bool countSpecialAlarms, StatItemRec_t& record, StatItemIds& itemIds);

  [[nodiscard]] int32_t execute();

 private:
  struct ChosenItem {
    const Item* item;
    size_t firstColumn;
    size_t size = 0;  // The number of its values, once they are in the record.

    Columns columnsOf(const Row& row) const { return Columns(row).subspan(firstColumn); }
  };

  // What to count, in statistic_run.cpp.
  [[nodiscard]] int32_t CreateStatItemID();
  [[nodiscard]] int32_t CreateStatItemIDOrder();
  void choose(const Item& item);
  [[nodiscard]] int32_t checkItemCount() const;
  const ChosenItem* statusItem() const;
  [[nodiscard]] int32_t initStatisticTableCond();
  void getStatViews();

  // In statistic_statements.cpp.
  [[nodiscard]] int32_t CreateStatSQLCond();
  SASelectStatment createStatement(View view, const std::string& table) const;
  void GetStatItemSQL(SASelectStatment& statement, Field field, View view,
                      const std::string& table) const;
  SACondition whereClause(View view, const std::string& table) const;
  [[nodiscard]] int32_t CreateStatMemTable();

  // In statistic_counting.cpp.
  [[nodiscard]] int32_t CreateStatTmpRlt();
  [[nodiscard]] int32_t encodeStates(const char* step);
  void collectValues();
  void SortTmpRlt();
  [[nodiscard]] int32_t CreateStatRlt();
  size_t cellOf(const Row& row) const;

  // In statistic_top_n.cpp.
  [[nodiscard]] int32_t CreateStatTmpRltTopn();
  void SortRltbyTopn();

  const StatItem_t& m_request;
  const TargetConditionCode& m_condition;
  const int32_t m_topN;
  const bool m_countSpecialAlarms;
  const int32_t m_zoneOffset;  // The seconds that the server's standard time is ahead of UTC.

  StatItemRec_t& m_record;
  StatItemIds& m_itemIds;

  std::vector<ChosenItem> m_items;
  std::vector<View> m_views;
  StatRWDBTable_t m_tables;
  StatSQLCond_t m_statements;
  StatMemTable_t m_rows;
  StatItemRec_Set m_collected;
};

}  // namespace Zovoru::Statistics
