// What a manager holds in memory of its tables. When nobody could tell whether a commit took
// effect, any manager's memory may differ from its tables, so each reads them again, building aside
// and then swapping, before its next operation: a rule that was stored acts, and a retry finds it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/export.h"
#include "platform/base/function_ref.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API HeldTables {
 public:
  explicit HeldTables(const char* manager) noexcept : m_manager(manager) {}

  // The connection calls this for every commit of a change whose outcome stays unknown.
  static void noteUnknownOutcome() noexcept;

  // Whether memory may differ from the tables since it was last read.
  bool inDoubt() const noexcept;

  // Before an operation: reads the tables again with `readAgain` if memory may differ from them,
  // and answers its failure until a reading succeeds.
  [[nodiscard]] int32_t inLine(FunctionRef<int32_t()> readAgain);

 private:
  static uint64_t now() noexcept;

  const char* m_manager;
  std::atomic<uint64_t> m_readAsOf = 0;
};

}  // namespace Zovoru
