/*
 * Answers alarm queries for simulated NEs from tables that a test fills, and records each query.
 */
#include "tests/support/devices.h"

namespace Zovoru::test {

int32_t Devices::getNeActiveAlarm(const ITOpInfo& caller, const std::string& fdn,
                                  AlmRecordPtrList& alarms, int32_t mode) {
  expectOutsideDatabaseWork("DEVBusinessExtension::getNeActiveAlarm");
  calls.add({fdn, mode, caller.Token});
  // Runs before `active` is read, so the hook can still change what this call reports.
  if (whenAsked) whenAsked(fdn);
  if (active.contains(fdn)) {
    for (const AlmRecord_t& alarm : active.at(fdn)) alarms.push_back(makeRecordPtr(alarm));
  }
  // Alarms are appended even when the answer is a failure.
  return answers.contains(fdn) ? answers.at(fdn) : DeviceAnswer::Done;
}

std::vector<std::string> Devices::asked() {
  std::vector<std::string> fdns;
  for (const Call& call : calls.take()) fdns.push_back(call.fdn);
  return fdns;
}

}  // namespace Zovoru::test
