// From the fetched rows to the values and the matrix of the record.
#include <algorithm>

#include "src/fm/fmquery/statistic_run.h"

namespace Zovoru::Statistics {
namespace {

int32_t getCompStatus(int8_t cleared, int8_t confirmed, int8_t& code) {
  const auto state = alarmStateOf(cleared, confirmed);
  if (!state) {
    traceError("CAlmStatistic::getCompStatus, status error, cleared:%d, confirmed:%d", cleared,
               confirmed);
    return Result::UnknownAlarmState;
  }
  code = static_cast<int8_t>(*state);
  return Result::Ok;
}

template <class Value>
void CopySetToVector(std::set<Value>& from, std::vector<Value>& to) {
  to.assign(from.begin(), from.end());
  from.clear();
}

// The vector holds the value.
template <class Value>
size_t FindIndexInSorted(const std::vector<Value>& ascending, Value value) {
  return std::ranges::lower_bound(ascending, value) - ascending.begin();
}

}  // namespace

int32_t Run::CreateStatTmpRlt() {
  constexpr const char* kStep = "CAlmStatistic::CreateStatTmpRlt";
  const StepTrace scope(kStep);
  const int32_t result = encodeStates(kStep);
  if (result == Result::Ok) collectValues();
  return result;
}

// Puts each row's state code in the place of its cleared flag. A row that has none fails the run,
// since leaving it out would give counts that are too low.
int32_t Run::encodeStates(const char* step) {
  const ChosenItem* status = statusItem();
  if (!status) return Result::Ok;
  for (Row& row : m_rows) {
    const auto cleared = static_cast<int8_t>(row[status->firstColumn]);
    const auto confirmed = static_cast<int8_t>(row[status->firstColumn + 1]);
    int8_t code = 0;
    if (const int32_t result = getCompStatus(cleared, confirmed, code); result != Result::Ok) {
      traceError("%s, status error, cleared:%d, confirmed:%d", step, cleared, confirmed);
      return result;
    }
    row[status->firstColumn] = int32_t{code};
  }
  return Result::Ok;
}

void Run::collectValues() {
  for (const ChosenItem& chosen : m_items) {
    const auto collect = [&](const auto& values) {
      auto& collected = m_collected.*values.collected;
      for (const Row& row : m_rows) collected.insert(values.read(chosen.columnsOf(row)));
    };
    std::visit(collect, chosen.item->values);
  }
}

void Run::SortTmpRlt() {
  const CCalculateTime timer("CAlmStatistic::SortTmpRlt");
  for (ChosenItem& chosen : m_items) {
    const auto list = [&](const auto& values) {
      CopySetToVector(m_collected.*values.collected, m_record.*values.listed);
      return (m_record.*values.listed).size();
    };
    chosen.size = std::visit(list, chosen.item->values);
  }
}

int32_t Run::CreateStatRlt() {
  SortTmpRlt();
  const StepTrace scope("CAlmStatistic::CreateStatRlt");
  uint64_t cells = 1;
  for (const ChosenItem& chosen : m_items) {
    cells *= chosen.size;
    if (cells > kMaxStatCells) {
      traceError(
          "CAlmStatistic::CreateStatRlt,the statistic items number is too large!,lTotalCount=%ld",
          cells);
      return Result::StatisticTooLarge;
    }
  }
  traceInfo("CAlmStatistic::CreateStatRlt,the statistic items number lTotalCount=%ld", cells);
  m_record.lstData.assign(cells, 0);
  for (const Row& row : m_rows) m_record.lstData[cellOf(row)] += row.back();
  return Result::Ok;
}

size_t Run::cellOf(const Row& row) const {
  size_t cell = 0;
  for (const ChosenItem& chosen : m_items) {
    const auto position = [&](const auto& values) {
      return FindIndexInSorted(m_record.*values.listed, values.read(chosen.columnsOf(row)));
    };
    cell = cell * chosen.size + std::visit(position, chosen.item->values);
  }
  return cell;
}

}  // namespace Zovoru::Statistics
