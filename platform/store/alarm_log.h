// The log of the alarms that have been cleared and acknowledged. Safe from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/base/singleton.h"
#include "platform/host/client.h"
#include "platform/store/log_store.h"

namespace Zovoru {

// Why records are read from the alarm log.
enum class AlarmLogRead : char {
  LogOnly = 1,  // A page of a query of the log itself.
  History = 2,  // Also covers finished alarms that still stay in the current table.
  Lookup = 3,   // The caller has asked the current-alarm store already.
};

class ZOVORU_PLATFORM_API CAlarmLogMgr : public CAlarmOperatorBase {
 public:
  static CAlarmLogMgr* instance();

  // The matching CSNs in sort order, at most `limit` of them when that is above 0. Their number is
  // added to the counter. Without `logOnly` it covers the same alarms as AlarmLogRead::History.
  [[nodiscard]] int32_t queryIndex(bool logOnly, const SortKeys& sortKeys,
                                   const TargetConditionCode& condition, int32_t limit,
                                   std::deque<int32_t>& index, CFMCounter& counter) const;

  [[nodiscard]] int32_t queryByIndex(AlarmLogRead purpose, const CsnList& csns,
                                     AlmRecordList& records, FailedIds& failures) const;
  [[nodiscard]] int32_t queryByIndex(const CsnList& csns, AlmRecordMap& records,
                                     FailedIds& failures) const;

  // Exports history alarms as CSV: of the first `limit` that match, `count` from position `start`.
  // A limit or count of 0 or less means all. The file appears whole or not at all.
  [[nodiscard]] int32_t queryHisAlmToFile(const ClientOPInfo_t& client, const SortKeys& sortKeys,
                                          int32_t start, int32_t count, const std::string& path,
                                          int32_t& written, const TargetConditionCode& condition,
                                          int32_t limit) const;

  // Removes the records, of any store, on whose object the token's user may run none of the
  // operations, and files them under NoRight.
  void filterAlarmMapByMORight(AlmRecordMap& records, const StringList& operations,
                               const SecurityToken& token, FailedIds& failures) const;

 private:
  friend class Singleton<CAlarmLogMgr>;
  CAlarmLogMgr();

  static Reach history();
  [[nodiscard]] int32_t writeCsv(const std::deque<int32_t>& csns, const std::string& path,
                                 int32_t& written) const;

  static ACE_Thread_Mutex m_instanceMutex;
  static Singleton<CAlarmLogMgr> m_instance;
};

}  // namespace Zovoru
