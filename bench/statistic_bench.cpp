/*
 * Times CAlmStatistic on a million history alarms against a grouped select that counts the same
 * alarms. HistoryStatistic seeds the log and runs both sides; a derived class supplies the request
 * and the matching columns, and checks the result. The two sides deliver different shapes, so each
 * check first brings the floor's rows and the record into a common form.
 */
#include <algorithm>
#include <array>
#include <map>

#include "bench/bare.h"
#include "bench/history.h"
#include "fm/statistic.h"

namespace Zovoru::bench {
namespace {

using FloorRows = std::vector<std::array<int32_t, 3>>;

// The same grouped select, in a snapshot as the statistic reads, and its rows.
template <class Bare>
struct GroupedSelect {
  explicit GroupedSelect(const std::string& columns)
      : select(bare.prepare("select " + columns +
                            ", count(*) from tbl_alm_log where specialAlarmStatus = 0 and " +
                            "IsCleared = 1 and IsConfirmed = 1 group by " + columns)) {}

  void run(FloorRows& rows) {
    // A plain "begin" is enough on SQLite, where the first read of a transaction fixes its
    // snapshot. PostgreSQL needs repeatable read for that.
    bare.execute(onPostgres() ? "begin isolation level repeatable read read only" : "begin");
    bare.forEachRow(select, [&](auto row) {
      auto& fields = rows.emplace_back();
      // A row has room for two group columns and the count. With one column the count is in field
      // 1 and field 2 stays 0.
      for (int i = 0; i < row.columns(); ++i) fields[i] = static_cast<int32_t>(row.number(i));
    });
    bare.execute("commit");
  }

  Bare bare;
  typename Bare::Statement select;
};

// A statistic of a million history alarms.
class HistoryStatistic : public Workload {
 public:
  HistoryStatistic(StatItem_t request, int32_t topN, const std::string& columns)
      : m_request(request), m_topN(topN), m_floor(openFloor<GroupedSelect>(columns)) {
    seedHistory();
    setTraceLevel(TraceLevel::Off);  // Each run traces its tables at the level of errors.
  }

  void prepare() override { floorRows.clear(); }

  void run() override {
    const TargetConditionCode history(LogCategory::HistoryAlarms);
    StatItemIds itemIds;
    const int32_t result =
        CAlmStatistic::Instance()->Statistic(1, m_request, history, record, itemIds, m_topN);
    require(result == Result::Ok, "statistic");
  }

  void runFloor() override {
    std::visit([&](auto& floor) { floor.run(floorRows); }, m_floor);
  }

 protected:
  StatItemRec_t record;
  FloorRows floorRows;

 private:
  const StatItem_t m_request;
  const int32_t m_topN;
  Floor<GroupedSelect> m_floor;
};

class NEsByLevel : public HistoryStatistic {
 public:
  NEsByLevel() : HistoryStatistic({.NEFDN = 1, .AlarmLevel = 1}, 0, "NEFDNId, AlmLevel") {}

  // Every NE has alarms of every level, so each cell has its row.
  void check() override {
    FloorRows cells;
    for (const int32_t ne : record.lstNE) {
      for (const int8_t level : record.lstAlarmLevel) {
        // The counts lie NE by NE, with the levels running fastest. The size of cells before the
        // push is therefore the index of the next count, and at() throws if the record has too
        // few.
        cells.push_back({ne, level, record.lstData.at(cells.size())});
      }
    }
    // A grouped select promises no order. Sorting by NE and then level matches the cells only if
    // the record lists both in ascending order.
    std::ranges::sort(floorRows);
    require(cells.size() == size_t{kHistoryNEs} * kAlarmLevelMax && cells == floorRows, "cells");
  }
};

class NoisiestObjects : public HistoryStatistic {
 public:
  NoisiestObjects() : HistoryStatistic({.FDN = 1}, kTop, "FDNId") {}

  void check() override {
    require(floorRows.size() == size_t{kHistoryNEs} * kObjectsPerNE, "objects");
    std::map<int32_t, int32_t> totals;
    std::vector<int32_t> largest;
    // Fills the lookup by object and the list to be ranked in one pass.
    for (const auto& row : floorRows) largest.push_back(totals[row[0]] = row[1]);
    std::ranges::sort(largest, std::greater());
    // Cuts the 50,000 sorted totals down to the 100 that were asked for.
    largest.resize(kTop);
    require(record.lstData == largest, "totals");
    const auto totalOf = [&](int32_t object) { return totals.at(object); };
    // Objects with equal totals may come in either order, so the ranking is compared by total and
    // not by object.
    require(std::ranges::equal(record.lstFDN, largest, {}, totalOf), "ranking");
  }

 private:
  static constexpr int32_t kTop = 100;
};

const bool registered = registerWorkload<NEsByLevel>("statistic-count", 1.15) &&
                        registerWorkload<NoisiestObjects>("statistic-topn", 1.25);

}  // namespace
}  // namespace Zovoru::bench
