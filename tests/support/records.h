// Puts alarms and events into the stores, as a host does.
#pragma once

#include <string>
#include <vector>

#include "platform/alarm/record.h"

namespace Zovoru::test {

// An active alarm of kind {7, alarmId}, raised when the test clock starts. Its AgentCsn is the id.
AlmRecord_t alarmOn(const std::string& ne, int32_t alarmId = 1, int8_t level = 1);

// Cleared and acknowledged, so that raising it puts it into the alarm log.
AlmRecord_t finished(AlmRecord_t alarm);

// These return the new CSNs. The first record of a database gets 1.
CsnList raiseAlarms(std::vector<AlmRecord_t> alarms);
CsnList raiseEvents(std::vector<AlmRecord_t> events);

// Clears and acknowledges current alarms.
void finishAlarms(const CsnList& csns);

// From `first` to `last`, both included.
CsnList csnRange(int32_t first, int32_t last);

template <class Records>
CsnList csnsOf(const Records& records) {
  CsnList csns;
  for (const AlmRecord_t& record : records) csns.push_back(record.LogId);
  return csns;
}

}  // namespace Zovoru::test
