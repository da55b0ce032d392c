// Owns the query buffers of all clients, one for each workstation and window, and looks records up
// by CSN. An operation on a window without a buffer gives NoSuchQuery.
//
// Safe from any thread. Different buffers are read side by side, and clients that keep reading do
// not hold up opening and closing. A close also closes a query of its choice that is still being
// opened: that open then fails with Cancelled, so no close is ever undone.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "fm/export.h"
#include "fm/query_buffer.h"
#include "platform/base/trace.h"
#include "platform/host/client.h"

namespace Zovoru {

class ZOVORU_FM_API CAlmQueryTask {
 public:
  static constexpr int64_t kMaxBuffers = 96;
  static constexpr int64_t kMaxCsns = 90'000'000;
  // As the flag of getAlmsByCsns, looks for history alarms among the current ones first.
  static constexpr int32_t kCurrentFirst = 1;

  CAlmQueryTask();
  ~CAlmQueryTask();

  // Opens the window's query, with at most `limit` CSNs when that is above 0. Its earlier query is
  // gone even when this one is refused. Cancelled when a close took the window while the index was
  // being built.
  [[nodiscard]] int32_t QueryAlm(const TargetConditionCode& condition, uint32_t workstationId,
                                 const char& windowId, const SortKeys& sortKeys, int32_t limit,
                                 int32_t& count);

  // See CAlmQueryBuff.
  [[nodiscard]] int32_t Query(int32_t start, int32_t count, uint32_t workstationId, char windowId,
                              AlmRecordList& records, BufferInfo_t& info, int32_t userType);
  [[nodiscard]] int32_t QueryCsns(int32_t start, int32_t count, uint32_t workstationId,
                                  char windowId, CsnList& csns, BufferInfo_t& info);
  [[nodiscard]] int32_t QueryBufferInfo(uint32_t workstationId, char windowId, BufferInfo_t& info);
  [[nodiscard]] int32_t GetLocationByCsn(uint32_t workstationId, char windowId, const int32_t& csn,
                                         int32_t& location);
  [[nodiscard]] int32_t GetBatchOperationAlarmsCsn(const ClientOPInfo_t& client, char windowId,
                                                   const std::list<QueryRange_t>& ranges,
                                                   CsnList& csns);

  // Ok also when the window's query was still being opened.
  [[nodiscard]] int32_t CloseQuery(uint32_t workstationId, char windowId);
  // These are always Ok. The first also reports the client as gone.
  int32_t CloseClientQuery(uint32_t workstationId);
  int32_t CloseSomeQuery(char logType);
  int32_t CloseAllQueryTask();

  // The category is one of LogCategory. Replaces the records and appends to the missing CSNs.
  [[nodiscard]] int32_t getAlmsByCsns(int32_t category, const CsnList& csns, int32_t flag,
                                      AlmRecordList& records, CsnList& missing) const;

  // Here the category is RecordType::Alarm, for current and logged alarms, or RecordType::Event.
  // Both add to what they are given. A CSN that no store holds is no failure.
  [[nodiscard]] int32_t queryListAlmEvtsByCsns(const CsnList& csns, int32_t category,
                                               AlmRecordList& records, FailedIds& failures) const;
  [[nodiscard]] int32_t queryMapAlmEvtsByCsns(const CsnList& csns, int32_t category,
                                              AlmRecordMap& records) const;

  // The alarms, then the events. Partial when some CSNs are neither, and Fail when all are.
  [[nodiscard]] int32_t getAlmsByCsnsNB(const CsnList& csns, AlmRecordList& records) const;

  // See CAlarmLogMgr::queryHisAlmToFile and CurAlmMgr::queryAlarm.
  [[nodiscard]] int32_t queryHisAlmToFile(const ClientOPInfo_t& client, const SortKeys& sortKeys,
                                          int32_t start, int32_t count, const std::string& path,
                                          int32_t& written, const TargetConditionCode& condition,
                                          int32_t limit) const;
  [[nodiscard]] int32_t queryAlarmByCond(const SortKeys& sortKeys,
                                         const TargetConditionCode& condition, uint32_t limit,
                                         AlmRecordPtrList& alarms);

 private:
  using BufferPtr = std::unique_ptr<CAlmQueryBuff>;

  // What the closes choose queries by.
  struct Window {
    uint32_t workstationId;
    char windowId;
    int32_t logType;
  };
  using Choice = std::function<bool(const Window&)>;

  // A query whose index is being built, outside m_lock.
  struct Opening {
    Window window;
    bool closed = false;
  };
  using Openings = std::list<Opening>;

  [[nodiscard]] static int32_t buildBuffer(const TargetConditionCode& condition,
                                           uint32_t workstationId, char windowId,
                                           const SortKeys& sortKeys, int32_t limit, int32_t& count,
                                           BufferPtr& buffer);
  static Window windowOf(const CAlmQueryBuff& buffer);
  // Needs m_lock.
  void dropWindow(uint32_t workstationId, char windowId);

  // Closes the window's buffer and notes the open, which endOpening then settles.
  Openings::iterator beginOpening(const Window& window);
  // Publishes the buffer in place of the window's, unless the open failed or was closed.
  [[nodiscard]] int32_t endOpening(Openings::iterator opening, BufferPtr buffer, int32_t result);
  // Returns how many buffers and openings it closed.
  size_t closeWhere(const Choice& wanted);
  // Runs the read under m_lock. Without a buffer it traces `absent` and gives NoSuchQuery.
  template <class Read>
  [[nodiscard]] int32_t withBuffer(uint32_t workstationId, char windowId, TraceFormat<2> absent,
                                   Read read);

  RW_Lock m_lock{"Query Task Lock"};  // Taken before a buffer's own.
  std::list<BufferPtr> m_buffers;     // Guarded by m_lock.
  Openings m_openings;                // Guarded by m_lock.
};

// The one task. AlmQueryProcess sets and clears it, at times when nothing else uses it.
ZOVORU_FM_API extern CAlmQueryTask* g_AlarmQueryTask;

}  // namespace Zovoru
