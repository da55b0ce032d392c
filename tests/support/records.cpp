#include "tests/support/records.h"

#include "platform/store/current_alarms.h"
#include "platform/store/event_log.h"
#include "tests/support/fixtures.h"

namespace Zovoru::test {

AlmRecord_t alarmOn(const std::string& ne, int32_t alarmId, int8_t level) {
  return {.NE = {ne},
          .NEType = 7,
          .FDN = ne,
          .AlarmInfo = {7, alarmId},
          .Level = level,
          .OccurUtc = TestClock::kStart,
          .AgentCsn = alarmId};
}

AlmRecord_t finished(AlmRecord_t alarm) {
  alarm.IsCleared = 1;
  alarm.IsConfirmed = 1;
  return alarm;
}

CsnList raiseAlarms(std::vector<AlmRecord_t> alarms) {
  EXPECT_OK(CurAlmMgr::instance()->raiseAlarms(alarms));
  return csnsOf(alarms);
}

CsnList raiseEvents(std::vector<AlmRecord_t> events) {
  EXPECT_OK(CEventLogMgr::instance()->raiseEvents(events));
  return csnsOf(events);
}

void finishAlarms(const CsnList& csns) {
  AlmRecordPtrList alarms;
  for (const int32_t csn : csns) alarms.push_back(makeRecordPtr(finished({.LogId = csn})));
  FailedIds failures;
  EXPECT_OK(CurAlmMgr::instance()->storeCleared(alarms, failures));
  EXPECT_OK(CurAlmMgr::instance()->storeAcknowledged(alarms, failures));
}

CsnList csnRange(int32_t first, int32_t last) {
  CsnList csns;
  for (int32_t csn = first; csn <= last; ++csn) csns.push_back(csn);
  return csns;
}

}  // namespace Zovoru::test
