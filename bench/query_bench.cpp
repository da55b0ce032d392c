/*
 * Times three uses of CAlmQueryTask on a million history alarms: building the index, reading a
 * page of records and selecting CSNs by ranges. OverHistory fills the log and owns the task, and
 * the workloads open their windows through it. The first two are measured against plain selects,
 * whose results the check compares with the task's. The third has no SQL floor: it runs the same
 * call on a tenth of the CSNs, so its ratio shows how the cost grows.
 */
#include <malloc.h>

#include <algorithm>

#include "bench/bare.h"
#include "bench/history.h"
#include "fm/query_task.h"

namespace Zovoru::bench {
namespace {

const TargetConditionCode kAllHistory(LogCategory::HistoryAlarms);

// Large blocks are mapped outside the heap and counted separately by glibc, so both numbers are
// needed for an index of this size.
size_t bytesInUse() {
  const auto heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

class OverHistory : public Workload {
 protected:
  // The base is constructed first, so the log is full before a derived class opens its floor or a
  // window.
  OverHistory() { seedHistory(); }

  void open(char window, int32_t expected, int32_t limit = 0, const SortKeys& sortKeys = {}) {
    int32_t count = 0;
    require(m_task.QueryAlm(kAllHistory, 0, window, sortKeys, limit, count) == Result::Ok, "open");
    require(count == expected, "number of CSNs");
  }

  CAlmQueryTask m_task;
};

template <class Bare>
struct IndexSelect {
  void run(std::vector<int32_t>& index) {
    bare.forEachRow(select,
                    [&](auto row) { index.push_back(static_cast<int32_t>(row.number(0))); });
  }

  Bare bare;
  typename Bare::Statement select = bare.prepare("select LogId from tbl_alm_log order by 1 desc");
};

// The index of all history alarms, newest first.
class QueryOpen : public OverHistory {
 public:
  void run() override { open(1, kHistoryAlarms, 0, {{SortField::Csn, true}}); }

  void runFloor() override {
    m_floorIndex.clear();
    std::visit([&](auto& floor) { floor.run(m_floorIndex); }, m_floor);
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
    // A million CSNs may take 4,500,000 bytes, that is 4 for each int32_t and half a byte for
    // everything else. The subtraction is unsigned, so a heap that grew on closing would wrap
    // around and fail too.
    require(whileOpen - bytesInUse() < size_t{kHistoryAlarms} * 9 / 2, "bytes per CSN");
  }

 private:
  Floor<IndexSelect> m_floor = openFloor<IndexSelect>();
  std::vector<int32_t> m_floorIndex;
};

// The table has its numbers first and its texts last.
struct PageRow {
  // Together 35 columns, the number that "select *" has to deliver. LogId is the first, as check()
  // relies on numbers[0].
  std::array<int32_t, 28> numbers;
  std::array<std::string, 7> texts;
};

template <class Bare>
struct PageSelect {
  void run(int32_t first, int32_t last, std::vector<PageRow>& page) {
    bare.forEachRow(
        select, [&](auto row) { page.push_back(readRow(row)); }, first, last);
  }

  static PageRow readRow(const typename Bare::Row& row) {
    PageRow read;
    int column = 0;
    for (int32_t& number : read.numbers) number = static_cast<int32_t>(row.number(column++));
    // Copies the text, because the view that the row returns does not outlast the row.
    for (std::string& text : read.texts) text = row.text(column++);
    return read;
  }

  Bare bare;
  // A range of the key, which the planner reads as such even before it has statistics.
  typename Bare::Statement select =
      bare.prepare("select * from tbl_alm_log where LogId between ? and ? order by LogId");
};

// The last 1,000 records of the index, of which a tenth vanish before each round.
class QueryPage : public OverHistory {
 public:
  QueryPage() { open(1, kHistoryAlarms); }

  void prepare() override {
    BufferInfo_t info;
    require(m_task.QueryBufferInfo(0, 1, info) == Result::Ok, "size");
    // Read anew each round, so the page is always the end of the index as it stands.
    m_start = info.lMaxCount - kPage;
    require(m_task.QueryCsns(m_start, kPage, 0, 1, m_csns, info) == Result::Ok, "CSNs");
    // The leading 0 lets each CSN follow a comma. It deletes nothing, as CSNs start at 1.
    std::string vanishing = "0";
    int position = 0;
    for (const int32_t csn : m_csns) {
      // Positions 0, 10 and so on up to 990 go, which makes 100 of 1,000.
      if (position++ % 10 == 0) vanishing += "," + std::to_string(csn);
    }
    std::visit(
        [&](auto& floor) {
          // Deletes through the floor's connection, so the open task is not told and meets the
          // gaps in Query().
          floor.bare.execute("delete from tbl_alm_log where LogId in (" + vanishing + ")");
        },
        m_floor);
    m_page.clear();
    m_floorPage.clear();
  }

  void run() override {
    BufferInfo_t info;
    require(m_task.Query(m_start, kPage, 0, 1, m_page, info, 0) == Result::Ok, "page");
  }

  void runFloor() override {
    // The first CSN is itself among the deleted ones, but still serves as a bound. The CSNs have
    // to ascend, or the range would be empty.
    std::visit([&](auto& floor) { floor.run(m_csns.front(), m_csns.back(), m_floorPage); },
               m_floor);
  }

  void check() override {
    require(m_page.size() == kPage * 9 / 10, "size of the page");
    require(std::ranges::equal(m_page, m_floorPage, {}, &AlmRecord_t::LogId,
                               [](const PageRow& row) { return row.numbers[0]; }),
            "records");
  }

 private:
  static constexpr int32_t kPage = 1000;

  Floor<PageSelect> m_floor = openFloor<PageSelect>();
  int32_t m_start = 0;
  CsnList m_csns;
  AlmRecordList m_page;
  std::vector<PageRow> m_floorPage;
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
    // With CSNs from 1 in ascending order, the first half ends at 500,000, which is also its size.
    require(m_all.size() == kHistoryAlarms / 2 && m_all.back() == kHistoryAlarms / 2, "all");
    require(m_tenth.size() == kTenth / 2 && m_tenth.back() == kTenth / 2, "tenth");
  }

 private:
  static constexpr int32_t kTenth = kHistoryAlarms / 10;

  void selectFirstHalf(char window, int32_t size, CsnList& csns) {
    // The first range selects everything. For a size of 100,000 the second excludes 50,001 to
    // 100,000, counted from 1 and with both ends.
    const std::list<QueryRange_t> ranges{{}, {QueryRange_t::kExclude, size / 2 + 1, size}};
    require(m_task.GetBatchOperationAlarmsCsn({}, window, ranges, csns) == Result::Ok, "ranges");
  }

  CsnList m_all;
  CsnList m_tenth;
};

// Ten times the CSNs cost about 10 times as much if the work is linear and 100 times if it is
// quadratic, so a target of 20 tells the two apart.
const bool registered = registerWorkload<QueryOpen>("query-open", 1.3) &&
                        registerWorkload<QueryPage>("query-page", 2, 51) &&
                        registerWorkload<QueryRangeGrowth>("query-range-growth", 20, 21);

}  // namespace
}  // namespace Zovoru::bench
