#include <algorithm>
#include <unordered_set>

#include "fm/query_buffer.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

void eraseFrom(AlarmQueryBufferImpl& buffer, const std::unordered_set<int32_t>& csns) {
  const FunctionTrace scope("AlarmQueryBufferImpl::DeleteRecords");
  MutexGuard guard(buffer.m_lock);
  std::erase_if(buffer.m_index, [&](int32_t csn) { return csns.contains(csn); });
}

}  // namespace

AlarmQueryBufferImpl::AlarmQueryBufferImpl()
    : AlarmQueryBufferImpl(TargetConditionCode(LogCategory::CurrentAlarms), 0, 0, {}) {}

AlarmQueryBufferImpl::AlarmQueryBufferImpl(TargetConditionCode condition, uint32_t workstationId,
                                           char windowId, SortKeys sortKeys)
    : m_condition(std::move(condition)),
      m_workstationId(workstationId),
      m_windowId(windowId),
      m_sortKeys(std::move(sortKeys)) {}

void AlarmQueryBufferImpl::createQueryRange(int32_t offset, int32_t count, Index::iterator& first,
                                            Index::iterator& last, bool setPosition,
                                            bool absolute) {
  if (setPosition) {
    const int64_t wanted = absolute ? offset : int64_t{m_position} + offset;
    m_position = static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, INT32_MAX));
  }
  first = std::ranges::next(m_index.begin(), m_position, m_index.end());
  last = std::ranges::next(first, std::max(count, 0), m_index.end());
}

void AlarmQueryBufferImpl::delRecords(const AlmRecordList& records) {
  std::unordered_set<int32_t> csns;
  for (const AlmRecord_t& record : records) csns.insert(record.getLogId());
  eraseFrom(*this, csns);
}

void AlarmQueryBufferImpl::delRecords(const AlmRecordPtrList& records) {
  std::unordered_set<int32_t> csns;
  for (const AlmRecordPtr& record : records) csns.insert(record->getLogId());
  eraseFrom(*this, csns);
}

}  // namespace Zovoru
