#include <algorithm>
#include <array>
#include <map>

#include "bench/bare_sqlite.h"
#include "bench/history.h"
#include "fm/statistic.h"

namespace Zovoru::bench {
namespace {

// A statistic of a million history alarms. The floor runs the same grouped select and reads its
// rows.
class HistoryStatistic : public Workload {
 public:
  HistoryStatistic(StatItem_t request, int32_t topN, const std::string& columns)
      : m_request(request),
        m_topN(topN),
        m_select(m_bare.prepare("select " + columns +
                                ", count(*) from tbl_alm_log where specialAlarmStatus = 0 and " +
                                "IsCleared = 1 and IsConfirmed = 1 group by " + columns)) {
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
    const int columns = sqlite3_column_count(m_select.get());
    m_bare.forEachRow(m_select, [&](auto* row) {
      auto& fields = floorRows.emplace_back();
      for (int i = 0; i < columns; ++i) fields[i] = sqlite3_column_int(row, i);
    });
  }

 protected:
  StatItemRec_t record;
  std::vector<std::array<int32_t, 3>> floorRows;

 private:
  const StatItem_t m_request;
  const int32_t m_topN;
  BareSqlite m_bare;
  BareSqlite::Statement m_select;
};

class NEsByLevel : public HistoryStatistic {
 public:
  NEsByLevel() : HistoryStatistic({.NEFDN = 1, .AlarmLevel = 1}, 0, "NEFDNId, AlmLevel") {}

  // Every NE has alarms of every level, so each cell has its row.
  void check() override {
    std::vector<std::array<int32_t, 3>> cells;
    for (const int32_t ne : record.lstNE) {
      for (const int8_t level : record.lstAlarmLevel) {
        cells.push_back({ne, level, record.lstData.at(cells.size())});
      }
    }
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
    for (const auto& row : floorRows) largest.push_back(totals[row[0]] = row[1]);
    std::ranges::sort(largest, std::greater());
    largest.resize(kTop);
    require(record.lstData == largest, "totals");
    const auto totalOf = [&](int32_t object) { return totals.at(object); };
    require(std::ranges::equal(record.lstFDN, largest, {}, totalOf), "ranking");
  }

 private:
  static constexpr int32_t kTop = 100;
};

const bool registered = registerWorkload<NEsByLevel>("statistic-count", 1.15) &&
                        registerWorkload<NoisiestObjects>("statistic-topn", 1.25);

}  // namespace
}  // namespace Zovoru::bench
