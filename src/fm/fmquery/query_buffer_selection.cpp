// Finding CSNs and ranges of them in a buffer's index.
#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <vector>

#include "fm/query_buffer.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

using Index = AlarmQueryBufferImpl::Index;

// Positions in the index, the last not included.
struct Span {
  size_t first;
  size_t last;
};

// Finds the ends of all ranges in one pass over the index.
class RangeLocator {
 public:
  RangeLocator(const Index& index, const std::list<QueryRange_t>& ranges) : m_size(index.size()) {
    for (const QueryRange_t& range : ranges) {
      m_positions.insert({{range.StartCsn, kAbsent}, {range.EndCsn, kAbsent}});
    }
    size_t position = 0;
    for (const int32_t csn : index) {
      const auto end = m_positions.find(csn);
      if (end != m_positions.end() && end->second == kAbsent) end->second = position;
      ++position;
    }
  }

  std::optional<Span> locate(const QueryRange_t& range) const {
    const size_t start = range.StartCsn == kOpenEnd ? 0 : m_positions.at(range.StartCsn);
    if (start == kAbsent) {
      traceError("Alarm Query Buffer : Can not find start csn");
      return std::nullopt;
    }
    if (range.EndCsn == kOpenEnd) return Span{start, m_size};
    const size_t end = m_positions.at(range.EndCsn);
    if (end == kAbsent) {
      traceError("Alarm Query Buffer : Can not find end csn!");
      return std::nullopt;
    }
    return Span{std::min(start, end), std::max(start, end) + 1};
  }

 private:
  static constexpr int32_t kOpenEnd = QueryRange_t::kOpenEnd;
  static constexpr size_t kAbsent = SIZE_MAX;

  size_t m_size;
  std::unordered_map<int32_t, size_t> m_positions;
};

// How many of the spans cover each position.
std::vector<int32_t> coverage(const std::vector<Span>& spans, size_t size) {
  std::vector<int32_t> times(size + 1);
  for (const Span& span : spans) {
    ++times[span.first];
    --times[span.last];
  }
  std::partial_sum(times.begin(), times.end(), times.begin());
  return times;
}

CsnList selection(const Index& index, const std::vector<Span>& selected,
                  const std::vector<Span>& excluded) {
  std::vector<int32_t> exclusions = coverage(excluded, index.size());
  CsnList csns;
  for (const Span& span : selected) {
    for (size_t position = span.first; position < span.last; ++position) {
      if (exclusions[position]-- <= 0) csns.push_back(index[position]);
    }
  }
  return csns;
}

}  // namespace

int32_t CAlmQueryBuff::GetLocationByCsn(int32_t csn, int32_t& location) {
  const FunctionTrace scope("CAlmQueryBuff::GetLocationByCsn");
  MutexGuard guard(m_impl->m_lock);
  const Index& index = m_impl->m_index;
  const auto found = std::ranges::find(index, csn);
  if (found == index.end()) {
    location = -1;
    traceError("CAlmQueryBuff::GetLocationByCsn, find Location By Csn[%d] fail!", csn);
    return Result::Fail;
  }
  location = m_impl->m_position = static_cast<int32_t>(found - index.begin());
  return Result::Ok;
}

int32_t CAlmQueryBuff::GetCsnsByRange(const std::list<QueryRange_t>& ranges, CsnList& csns) {
  const FunctionTrace scope("CAlmQueryBuff::GetCsnsByRange");
  MutexGuard guard(m_impl->m_lock);
  csns.clear();
  const RangeLocator locator(m_impl->m_index, ranges);
  std::vector<Span> selected;
  std::vector<Span> excluded;
  for (const QueryRange_t& range : ranges) {
    traceInfo("CAlmQueryBuff::GetCsnsByRange, range type:%d, start:%d, end:%d", range.SelectType,
              range.StartCsn, range.EndCsn);
    const auto span = locator.locate(range);
    if (!span) return Result::RangeNotInBuffer;
    if (range.SelectType == QueryRange_t::kSelect) {
      selected.push_back(*span);
    } else if (range.SelectType == QueryRange_t::kExclude) {
      excluded.push_back(*span);
    } else {
      traceError("Alarm Query Buffer : Get csn by range sequence meet unknown selected type!");
    }
  }
  csns = selection(m_impl->m_index, selected, excluded);
  traceInfo("CAlmQueryBuff::GetCsnsByRange, get number of csn: %d", csns.size());
  return Result::Ok;
}

}  // namespace Zovoru
