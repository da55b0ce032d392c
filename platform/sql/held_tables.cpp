/*
 * Counts the commits of unknown outcome in the whole process, and lets each manager compare that
 * count with the one its last good reading started from.
 */
#include "platform/sql/held_tables.h"

#include "platform/base/result.h"
#include "platform/base/trace.h"

namespace Zovoru {
namespace {

std::atomic<uint64_t> g_unknownOutcomes = 0;

}  // namespace

void HeldTables::noteUnknownOutcome() noexcept {
  g_unknownOutcomes.fetch_add(1);
  traceError("HeldTables, a commit's outcome is unknown: every manager reads its tables again");
}

uint64_t HeldTables::now() noexcept { return g_unknownOutcomes.load(); }

bool HeldTables::inDoubt() const noexcept { return m_readAsOf.load() != now(); }

int32_t HeldTables::inLine(FunctionRef<int32_t()> readAgain) {
  // Taken before the reading: if the count goes from 3 to 4 meanwhile, 3 is stored and the next
  // call reads again.
  const uint64_t asOf = now();
  if (m_readAsOf.load() == asOf) return Result::Ok;
  traceWarning("%s, reading the tables again", m_manager);
  const int32_t result = readAgain();
  if (result == Result::Ok) {
    m_readAsOf.store(asOf);
  } else {
    traceError("%s, the tables cannot be read again: %d", m_manager, result);
  }
  return result;
}

}  // namespace Zovoru
