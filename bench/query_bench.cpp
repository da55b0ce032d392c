#include <malloc.h>

#include <algorithm>

#include "bench/bare_sqlite.h"
#include "bench/history.h"
#include "fm/query_task.h"

namespace Zovoru::bench {
namespace {

const TargetConditionCode kAllHistory(LogCategory::HistoryAlarms);

size_t bytesInUse() {
  const auto heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

class OverHistory : public Workload {
 protected:
  OverHistory() { seedHistory(); }

  void open(char window, int32_t expected, int32_t limit = 0, const SortKeys& sortKeys = {}) {
    int32_t count = 0;
    require(m_task.QueryAlm(kAllHistory, 0, window, sortKeys, limit, count) == Result::Ok, "open");
    require(count == expected, "number of CSNs");
  }

  CAlmQueryTask m_task;
};

// The index of all history alarms, newest first.
class QueryOpen : public OverHistory {
 public:
  void run() override { open(1, kHistoryAlarms, 0, {{SortField::Csn, true}}); }

  void runFloor() override {
    m_floorIndex.clear();
    m_bare.forEachRow(m_select,
                      [&](auto* row) { m_floorIndex.push_back(sqlite3_column_int(row, 0)); });
  }

  void check() override {
    {
      CsnList csns;
      BufferInfo_t info;
      require(m_task.QueryCsns(0, kHistoryAlarms, 0, 1, csns, info) == Result::Ok, "CSNs");
      require(std::ranges::equal(csns, m_floorIndex), "order");
    }
    const size_t whileOpen = bytesInUse();
    m_task.CloseAllQueryTask();
    require(whileOpen - bytesInUse() < size_t{kHistoryAlarms} * 9 / 2, "bytes per CSN");
  }

 private:
  BareSqlite m_bare;
  BareSqlite::Statement m_select = m_bare.prepare("select LogId from tbl_alm_log order by 1 desc");
  std::vector<int32_t> m_floorIndex;
};

// The last 1,000 records of the index, of which a tenth vanish before each round.
class QueryPage : public OverHistory {
 public:
  QueryPage() { open(1, kHistoryAlarms); }

  void prepare() override {
    BufferInfo_t info;
    require(m_task.QueryBufferInfo(0, 1, info) == Result::Ok, "size");
    m_start = info.lMaxCount - kPage;
    require(m_task.QueryCsns(m_start, kPage, 0, 1, m_csns, info) == Result::Ok, "CSNs");
    std::string vanishing = "0";
    int position = 0;
    for (const int32_t csn : m_csns) {
      if (position++ % 10 == 0) vanishing += "," + std::to_string(csn);
    }
    m_bare.execute("delete from tbl_alm_log where LogId in (" + vanishing + ")");
    m_page.clear();
    m_floorPage.clear();
  }

  void run() override {
    BufferInfo_t info;
    require(m_task.Query(m_start, kPage, 0, 1, m_page, info, 0) == Result::Ok, "page");
  }

  void runFloor() override {
    sqlite3_bind_int(m_select.get(), 1, m_csns.front());
    m_bare.forEachRow(m_select, [&](auto* row) { m_floorPage.push_back(readRow(row)); });
  }

  void check() override {
    require(m_page.size() == kPage * 9 / 10, "size of the page");
    require(std::ranges::equal(m_page, m_floorPage, {}, &AlmRecord_t::LogId,
                               [](const Row& row) { return row.numbers[0]; }),
            "records");
  }

 private:
  static constexpr int32_t kPage = 1000;

  // The table has its numbers first and its texts last.
  struct Row {
    std::array<int32_t, 28> numbers;
    std::array<std::string, 7> texts;
  };

  static Row readRow(sqlite3_stmt* statement) {
    Row row;
    int column = 0;
    for (int32_t& number : row.numbers) number = sqlite3_column_int(statement, column++);
    for (std::string& text : row.texts) {
      text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column++));
    }
    return row;
  }

  BareSqlite m_bare;
  BareSqlite::Statement m_select = m_bare.prepare("select * from tbl_alm_log where LogId >= ?");
  int32_t m_start = 0;
  CsnList m_csns;
  AlmRecordList m_page;
  std::vector<Row> m_floorPage;
};

// Selecting all and excluding the second half. The floor is the same on a tenth of the CSNs.
class QueryRangeGrowth : public OverHistory {
 public:
  QueryRangeGrowth() {
    open(1, kHistoryAlarms);
    open(2, kTenth, kTenth);
  }

  void prepare() override {
    m_all.clear();
    m_tenth.clear();
  }

  void run() override { selectFirstHalf(1, kHistoryAlarms, m_all); }
  void runFloor() override { selectFirstHalf(2, kTenth, m_tenth); }

  void check() override {
    require(m_all.size() == kHistoryAlarms / 2 && m_all.back() == kHistoryAlarms / 2, "all");
    require(m_tenth.size() == kTenth / 2 && m_tenth.back() == kTenth / 2, "tenth");
  }

 private:
  static constexpr int32_t kTenth = kHistoryAlarms / 10;

  void selectFirstHalf(char window, int32_t size, CsnList& csns) {
    const std::list<QueryRange_t> ranges{{}, {QueryRange_t::kExclude, size / 2 + 1, size}};
    require(m_task.GetBatchOperationAlarmsCsn({}, window, ranges, csns) == Result::Ok, "ranges");
  }

  CsnList m_all;
  CsnList m_tenth;
};

const bool registered = registerWorkload<QueryOpen>("query-open", 1.3) &&
                        registerWorkload<QueryPage>("query-page", 2, 51) &&
                        registerWorkload<QueryRangeGrowth>("query-range-growth", 20, 21);

}  // namespace
}  // namespace Zovoru::bench
