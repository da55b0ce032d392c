// The ranking of the first item: which of its values stay, and in which order.
#include <algorithm>
#include <numeric>
#include <set>

#include "src/fm/fmquery/statistic_run.h"

namespace Zovoru::Statistics {
namespace {

// Orders by descending total, and equal totals by ascending position.
struct Rank {
  int64_t total = 0;
  size_t position = 0;

  bool operator<(const Rank& other) const {
    return total != other.total ? total > other.total : position < other.position;
  }
};

// Among equal totals, the values that appear first in the rows win.
template <class Value>
std::set<Value> topValues(const Values<Value>& values, const StatMemTable_t& rows, size_t topN) {
  std::map<Value, Rank> ranks;
  for (const Row& row : rows) {
    ranks.try_emplace(values.read(row), Rank{0, ranks.size()}).first->second.total += row.back();
  }
  const size_t top = std::min(topN, ranks.size());
  traceInfo("CAlmStatistic::CreateStatTmpRltTopn,the statistic items number FirstSize=%d,Top=%d",
            ranks.size(), top);
  if (ranks.empty()) traceError("CAlmStatistic::CreateStatTmpRltTopn, First Vector is NULL");

  using Ranked = std::pair<Value, Rank>;
  std::vector<Ranked> ranked(ranks.begin(), ranks.end());
  std::ranges::nth_element(ranked, ranked.begin() + top, std::less(), &Ranked::second);
  std::set<Value> chosen;
  for (size_t i = 0; i < top; ++i) chosen.insert(ranked[i].first);
  return chosen;
}

// A selection sort: each place in turn swaps with the first of the largest totals from there on.
// Clients see the order in which that leaves equal totals, so no other sort will do. The set saves
// the scan for each place.
template <class Value>
void sortByTotals(std::vector<Value>& values, std::span<int32_t> cells) {
  const auto cellsOf = [&](size_t position) {
    const size_t width = cells.size() / values.size();
    return cells.subspan(position * width, width);
  };
  const auto rankAt = [&](size_t position) {
    const auto row = cellsOf(position);
    return Rank{std::reduce(row.begin(), row.end(), int64_t{0}), position};
  };
  std::set<Rank> unplaced;
  for (size_t position = 0; position < values.size(); ++position) unplaced.insert(rankAt(position));

  for (size_t place = 0; place < values.size(); ++place) {
    const size_t best = unplaced.extract(unplaced.begin()).value().position;
    if (best == place) continue;
    unplaced.erase(rankAt(place));
    std::swap(values[place], values[best]);
    std::ranges::swap_ranges(cellsOf(place), cellsOf(best));
    unplaced.insert(rankAt(best));
  }
}

}  // namespace

int32_t Run::CreateStatTmpRltTopn() {
  constexpr const char* kStep = "CAlmStatistic::CreateStatTmpRltTopn";
  const StepTrace scope(kStep);
  if (const int32_t result = encodeStates(kStep); result != Result::Ok) return result;
  const auto keepTopRows = [&](const auto& values) {
    const auto top = topValues(values, m_rows, m_topN);
    std::erase_if(m_rows, [&](const Row& row) { return !top.contains(values.read(row)); });
  };
  std::visit(keepTopRows, m_items.front().item->values);
  collectValues();
  return Result::Ok;
}

void Run::SortRltbyTopn() {
  std::visit([&](const auto& values) { sortByTotals(m_record.*values.listed, m_record.lstData); },
             m_items.front().item->values);
}

}  // namespace Zovoru::Statistics
