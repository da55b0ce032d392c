#pragma once

#include <chrono>

#include "fm/query_process.h"
#include "fm/query_task.h"
#include "tests/support/fixtures.h"
#include "tests/support/records.h"

namespace Zovoru::test {

// The query service, running.
class QueryServiceTest : public DatabaseTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DatabaseTest::SetUp());
    ASSERT_OK(AlmQueryProcess::instance()->initialize());
  }

  static CAlmQueryTask& task() { return *g_AlarmQueryTask; }

  // The host's clock runs ten years ahead, and is then set right.
  static constexpr std::chrono::seconds kClockAhead = std::chrono::days(3652);
  void runClockAhead() { host.clock.advance(kClockAhead); }
  void setClockRight() { host.clock.advance(-kClockAhead); }

  static void raiseCurrent(size_t count) { raiseAlarms(std::vector(count, alarmOn(".1"))); }

  static void raiseHistory(size_t count) {
    raiseAlarms(std::vector(count, finished(alarmOn(".1"))));
  }
};

}  // namespace Zovoru::test
