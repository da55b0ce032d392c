// The data of the workloads that read history alarms.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/workload.h"
#include "platform/store/current_alarms.h"

namespace Zovoru::bench {

// Has to be a multiple of kPortion, or the last portion would run past it. Now it is 20 portions.
inline constexpr int32_t kHistoryAlarms = 1'000'000;
inline constexpr uint32_t kHistoryNEs = 1000;
// With 1,000 NEs this gives 50,000 objects of about 20 alarms each, enough that NoisiestObjects
// can expect every one of them to occur.
inline constexpr uint32_t kObjectsPerNE = 50;

// Fills the alarm log through the store, with the same alarms every time. Their CSNs start at 1.
inline void seedHistory() {
  constexpr int32_t kPortion = 50'000;
  // The standard fixes the output of this generator for a given seed. The data also depends on the
  // order of the draws, which is NE, port, the number in AlarmInfo, then level.
  std::mt19937 random(1);
  for (int32_t first = 0; first < kHistoryAlarms; first += kPortion) {
    std::vector<AlmRecord_t> alarms;
    for (int32_t i = first; i < first + kPortion; ++i) {
      const std::string ne = ".1." + std::to_string(random() % kHistoryNEs);
      const std::string port = std::to_string(random() % kObjectsPerNE);
      // Every alarm is both cleared and confirmed, the state that the floor of the statistic
      // selects.
      alarms.push_back({.NE = {ne},
                        .NEType = 7,
                        .FDN = std::string(ne).append(".").append(port),
                        .MoName = "Port " + port,
                        .AlarmInfo = {7, static_cast<int32_t>(random() % 200)},
                        .Level = static_cast<int8_t>(1 + random() % kAlarmLevelMax),
                        .OccurUtc = 1'700'000'000 + i,
                        .AgentCsn = i,
                        .ExtendInfo = "Rack 1, shelf 2, slot 3",
                        .IsCleared = 1,
                        .IsConfirmed = 1});
    }
    require(CurAlmMgr::instance()->raiseAlarms(alarms) == Result::Ok, "seeding");
  }
}

}  // namespace Zovoru::bench
