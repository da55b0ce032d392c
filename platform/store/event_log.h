// The log of events. Safe from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/base/singleton.h"
#include "platform/store/log_store.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CEventLogMgr : public CAlarmOperatorBase {
 public:
  static CEventLogMgr* instance();

  // For the host: stores all of the events or none. On success they are as stored, with their CSNs.
  [[nodiscard]] int32_t raiseEvents(std::vector<AlmRecord_t>& events) const;

  // The matching CSNs in sort order, at most `limit` of them when that is above 0. Their number is
  // added to the counter.
  [[nodiscard]] int32_t queryIndex(const SortKeys& sortKeys, const TargetConditionCode& condition,
                                   int32_t limit, std::deque<int32_t>& index,
                                   CFMCounter& counter) const;

  // Into a list or a map of records.
  template <class Records>
  [[nodiscard]] int32_t queryByIndex(const CsnList& csns, Records& records,
                                     FailedIds& failures) const {
    return read(Reach::OwnTables, csns, records, failures);
  }

 private:
  friend class Singleton<CEventLogMgr>;
  CEventLogMgr();

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CEventLogMgr> m_instance;
};

}  // namespace Zovoru
