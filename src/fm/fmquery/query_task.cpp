// Opening, reading and closing queries.
#include "fm/query_task.h"

#include <algorithm>

#include "platform/base/trace.h"
#include "platform/host/system_attributes.h"

namespace Zovoru {
namespace {

using WindowFormat = TraceFormat<2>;

constexpr WindowFormat kNoBufferToPage =
    "CAlmQueryTask::Query, Not found the query buff, Wsid: %d, WindowId: %d";

bool belongsTo(const CAlmQueryBuff& buffer, uint32_t workstationId, char windowId) {
  return buffer.getWorkStationID() == workstationId && buffer.getWindowID() == windowId;
}

}  // namespace

CAlmQueryTask* g_AlarmQueryTask = nullptr;

CAlmQueryTask::CAlmQueryTask() { const FunctionTrace scope("CAlmQueryTask::CAlmQueryTask"); }

CAlmQueryTask::~CAlmQueryTask() {
  const FunctionTrace scope("CAlmQueryTask::~CAlmQueryTask");
  Write_Lock_Guard guard(m_lock);
  m_buffers.clear();
}

int32_t CAlmQueryTask::QueryAlm(const TargetConditionCode& condition, uint32_t workstationId,
                                const char& windowId, const SortKeys& sortKeys, int32_t limit,
                                int32_t& count) {
  const FunctionTrace scope("CAlmQueryTask::QueryAlm");
  const auto opening = beginOpening({workstationId, windowId, condition.getLogType()});
  BufferPtr buffer;
  int32_t result = Result::OutOfMemory;
  try {
    result = buildBuffer(condition, workstationId, windowId, sortKeys, limit, count, buffer);
  } catch (const std::bad_alloc&) {
    traceError("CAlmQueryTask::QueryAlm, new QueryBuff failed!");
  } catch (...) {
    static_cast<void>(endOpening(opening, nullptr, Result::Fail));
    throw;
  }
  return endOpening(opening, std::move(buffer), result);
}

int32_t CAlmQueryTask::buildBuffer(const TargetConditionCode& condition, uint32_t workstationId,
                                   char windowId, const SortKeys& sortKeys, int32_t limit,
                                   int32_t& count, BufferPtr& buffer) {
  const int64_t heldCsns = CFMCounter::getTotalCount(kQueryCsnCounter);
  if (heldCsns >= kMaxCsns) {
    traceError("CAlmQueryTask::QueryAlm, Reach MAX_QUERY_TASK! exit!");
    return Result::TooManyQueries;
  }
  buffer = std::make_unique<CAlmQueryBuff>(condition, workstationId, windowId, sortKeys);
  const int64_t buffers = CFMCounter::getTotalCount(kQueryBufferCounter);
  if (buffers > kMaxBuffers) {
    traceInfo("CAlmQueryTask::QueryAlm, MAX_QUERY_TASK! query taskNum:%d,,exit!", buffers);
    return Result::TooManyQueries;
  }
  traceInfo("CAlmQueryTask::QueryAlm,current ALM_ONQUERY(%ld)ALM_QUERY_TASK_NUM(%ld).", heldCsns,
            buffers);
  const int32_t result = buffer->CreatIndex(limit, count);
  if (result != Result::Ok) {
    traceError("CAlmQueryTask::QueryAlm, CreatIndex() return is: %d", result);
  }
  return result;
}

CAlmQueryTask::Window CAlmQueryTask::windowOf(const CAlmQueryBuff& buffer) {
  return {buffer.getWorkStationID(), buffer.getWindowID(), buffer.GetCategory()};
}

void CAlmQueryTask::dropWindow(uint32_t workstationId, char windowId) {
  m_buffers.remove_if([&](const BufferPtr& earlier) {
    if (!belongsTo(*earlier, workstationId, windowId)) return false;
    traceInfo(
        "CAlmQueryTask::QueryAlm, found exist query buff, log type:%d, wsid is: %d, windowId is: "
        "%d",
        earlier->GetCategory(), workstationId, windowId);
    return true;
  });
}

CAlmQueryTask::Openings::iterator CAlmQueryTask::beginOpening(const Window& window) {
  Write_Lock_Guard guard(m_lock);
  dropWindow(window.workstationId, window.windowId);
  return m_openings.insert(m_openings.end(), {window});
}

int32_t CAlmQueryTask::endOpening(Openings::iterator opening, BufferPtr buffer, int32_t result) {
  Write_Lock_Guard guard(m_lock);
  const Opening ended = *opening;
  m_openings.erase(opening);
  if (result != Result::Ok) return result;
  const Window& window = ended.window;
  if (ended.closed) {
    traceInfo("CAlmQueryTask::QueryAlm, closed while being opened, wsid is: %d, windowId is: %d",
              window.workstationId, window.windowId);
    return Result::Cancelled;
  }
  // Another call for this window may have finished while the index was being built.
  dropWindow(window.workstationId, window.windowId);
  m_buffers.push_back(std::move(buffer));
  return Result::Ok;
}

template <class Read>
int32_t CAlmQueryTask::withBuffer(uint32_t workstationId, char windowId, TraceFormat<2> absent,
                                  Read read) {
  Read_Lock_Guard guard(m_lock);
  for (const BufferPtr& buffer : m_buffers) {
    if (belongsTo(*buffer, workstationId, windowId)) return read(*buffer);
  }
  traceError(absent, workstationId, windowId);
  return Result::NoSuchQuery;
}

int32_t CAlmQueryTask::Query(int32_t start, int32_t count, uint32_t workstationId, char windowId,
                             AlmRecordList& records, BufferInfo_t& info, int32_t userType) {
  const FunctionTrace scope("CAlmQueryTask::Query");
  return withBuffer(workstationId, windowId, kNoBufferToPage, [&](CAlmQueryBuff& buffer) {
    return buffer.QueryRecord(start, count, records, info, userType);
  });
}

int32_t CAlmQueryTask::QueryCsns(int32_t start, int32_t count, uint32_t workstationId,
                                 char windowId, CsnList& csns, BufferInfo_t& info) {
  const FunctionTrace scope("CAlmQueryTask::Query");
  return withBuffer(workstationId, windowId, kNoBufferToPage, [&](CAlmQueryBuff& buffer) {
    return buffer.QueryRecordCsns(start, count, csns, info);
  });
}

int32_t CAlmQueryTask::QueryBufferInfo(uint32_t workstationId, char windowId, BufferInfo_t& info) {
  const FunctionTrace scope("CAlmQueryTask::QueryBufferInfo");
  constexpr WindowFormat kAbsent =
      "CAlmQueryTask::QueryBufferInfo, Not found the query buff, Wsid is: %d, WindowId is: %d";
  return withBuffer(workstationId, windowId, kAbsent,
                    [&](CAlmQueryBuff& buffer) { return buffer.GetBufferInfo(info); });
}

int32_t CAlmQueryTask::GetLocationByCsn(uint32_t workstationId, char windowId, const int32_t& csn,
                                        int32_t& location) {
  const FunctionTrace scope("CAlmQueryTask::GetLocationByCsn");
  constexpr WindowFormat kAbsent =
      "CAlmQueryTask::GetLocationByCsn, Not found the query buff, Wsid is: %d, WindowId is: %d";
  return withBuffer(workstationId, windowId, kAbsent,
                    [&](CAlmQueryBuff& buffer) { return buffer.GetLocationByCsn(csn, location); });
}

int32_t CAlmQueryTask::GetBatchOperationAlarmsCsn(const ClientOPInfo_t& client, char windowId,
                                                  const std::list<QueryRange_t>& ranges,
                                                  CsnList& csns) {
  constexpr WindowFormat kAbsent =
      "GetBatchOperationAlarmsCsn, not found the query buff, Wsid: %d, WindowId: %d";
  return withBuffer(client.SessionID, windowId, kAbsent, [&](CAlmQueryBuff& buffer) {
    const int32_t result = buffer.GetCsnsByRange(ranges, csns);
    if (result != Result::Ok) {
      traceError("GetBatchOperationAlarmsCsn, GetCsnsByRange failed, return :%d", result);
    }
    return result;
  });
}

size_t CAlmQueryTask::closeWhere(const Choice& wanted) {
  Write_Lock_Guard guard(m_lock);
  size_t closed =
      m_buffers.remove_if([&](const BufferPtr& buffer) { return wanted(windowOf(*buffer)); });
  for (Opening& opening : m_openings) {
    if (opening.closed || !wanted(opening.window)) continue;
    opening.closed = true;
    ++closed;
  }
  return closed;
}

int32_t CAlmQueryTask::CloseQuery(uint32_t workstationId, char windowId) {
  const FunctionTrace scope("CAlmQueryTask::CloseQuery");
  const auto theWindow = [&](const Window& window) {
    return window.workstationId == workstationId && window.windowId == windowId;
  };
  if (closeWhere(theWindow) == 0) {
    traceError("CAlmQueryTask::CloseQuery, Not found the query buff, Wsid is: %d, WindowId is: %d",
               workstationId, windowId);
    return Result::NoSuchQuery;
  }
  traceError("CAlmQueryTask::CloseQuery ok!");
  return Result::Ok;
}

int32_t CAlmQueryTask::CloseClientQuery(uint32_t workstationId) {
  const FunctionTrace scope("CAlmQueryTask::CloseClientQuery");
  closeWhere([&](const Window& window) { return window.workstationId == workstationId; });
  CSysAttr::Instance()->delClientForAbnormalExit(workstationId);
  return Result::Ok;
}

int32_t CAlmQueryTask::CloseSomeQuery(char logType) {
  const FunctionTrace scope("CAlmQueryTask::CloseSomeQuery");
  closeWhere([&](const Window& window) { return window.logType == logType; });
  return Result::Ok;
}

int32_t CAlmQueryTask::CloseAllQueryTask() {
  const FunctionTrace scope("CAlmQueryTask::CloseAllQueryTask");
  closeWhere([](const Window&) { return true; });
  return Result::Ok;
}

}  // namespace Zovoru
