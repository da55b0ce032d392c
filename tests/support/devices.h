// Simulated NEs behind the extension interface. What they report is set up before threads start.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/host.h"

namespace Zovoru::test {

struct Devices : DEVBusinessExtension {
  struct Call {
    std::string fdn;
    int32_t mode;
    SecurityToken token;

    bool operator==(const Call&) const = default;
  };

  std::map<std::string, std::vector<AlmRecord_t>> active;
  std::map<std::string, int32_t> answers;  // Done for an NE that has none.
  std::function<void(const std::string& fdn)> whenAsked;
  Recording<Call> calls;

  int32_t getNeActiveAlarm(const ITOpInfo& caller, const std::string& fdn, AlmRecordPtrList& alarms,
                           int32_t mode) override;

  // The NEs since the last call.
  std::vector<std::string> asked();
};

}  // namespace Zovoru::test
