// Lists of the current alarms above a log id, read page by page through a handle. The ids are taken
// when the handle is made, and the records when a page is read. A handle that is left idle for
// longer than the time-out goes at the next operation; no timer runs.
//
// Safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "fm/export.h"
#include "platform/alarm/record.h"
#include "platform/base/singleton.h"

namespace Zovoru {

class ZOVORU_FM_API AlarmListBufferMgr {
 public:
  static constexpr int32_t kNoHandle = -1;
  static constexpr int32_t kMaxPageSize = 2000;

  static AlarmListBufferMgr* instance();
  static void destroy();

  // A minimum of 0 lists all alarms. Fail when all buffers are in use.
  [[nodiscard]] int32_t queryAlarmList(int32_t minLogId, int32_t& handle, int32_t& count);
  // Alarms that are no longer current are missing from the page.
  [[nodiscard]] int32_t getAlarmListData(int32_t handle, int32_t startIndex, int32_t count,
                                         AlmRecordList& records);
  [[nodiscard]] int32_t queryAlarmListEnd(int32_t handle);

  void setQueryTimeOut(int32_t seconds);
  int32_t getQueryTimeOut() const;
  // The pre-attribute buffers take their number of slots from this too.
  void setMaxBufferSize(uint32_t buffers);
  uint32_t getMaxBufferSize() const;

 private:
  struct AlarmListQueryBuffer {
    uint32_t activeTime = 0;
    std::vector<int32_t> logIds{};

    bool isTimeOut(int32_t timeOut) const;
  };

  friend class Singleton<AlarmListBufferMgr>;
  AlarmListBufferMgr() = default;

  bool genHandle(int32_t& handle);
  [[nodiscard]] int32_t takePage(int32_t handle, int32_t startIndex, int32_t count, CsnList& ids);

  // These need m_lock.
  void refreshAlarmListBuffer();
  bool isValidHandle(int32_t handle) const { return m_buffers.contains(handle); }
  AlarmListQueryBuffer* getQueryBuffer(int32_t handle);
  int32_t deleteBuffer(int32_t handle);

  static ACE_Thread_Mutex m_mutex;  // Taken after m_lock.
  static Singleton<AlarmListBufferMgr> m_instance;

  int32_t m_queryTimeOut = 3600;  // Guarded by m_mutex.
  uint32_t m_maxBuffers = 20;     // Guarded by m_mutex.

  RW_Lock m_lock;
  std::map<int32_t, AlarmListQueryBuffer> m_buffers;  // By handle. Guarded by m_lock.
};

}  // namespace Zovoru
