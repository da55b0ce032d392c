// Allocations that fail on purpose. The test programs replace the global operator new, which counts
// the allocations that the library makes on the thread that has armed it, directly or through the
// code that it calls, and throws std::bad_alloc at the one chosen. A test's own allocations, with
// no frame of the library on the stack, neither count nor fail. Each lasts for its scope, and only
// one at a time on a thread.
#pragma once

#include <cstdint>

namespace Zovoru::test {

// Counts this thread's allocations, and fails the nth of them if nth is above 0. The failure is
// one allocation: those after it succeed, as when a large request fails and small ones still fit.
class FailingAllocation {
 public:
  explicit FailingAllocation(int64_t nth);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // The allocations so far, the failed one included.
  static int64_t seen();
  bool happened() const { return m_nth > 0 && seen() >= m_nth; }

 private:
  const int64_t m_nth;
};

// From the nth allocation on, every one fails, as under a real memory limit.
class AllocationLimit : public FailingAllocation {
 public:
  explicit AllocationLimit(int64_t nth);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

class AllocationCount : public FailingAllocation {
 public:
  AllocationCount() : FailingAllocation(0) {}
};

// The test host's own allocations, which record what the library hands it, neither count nor fail:
// the library's handling of its own failures is under test, not the host's.
class SparedAllocations {
 public:
  SparedAllocations();
  ~SparedAllocations();
  SparedAllocations(const SparedAllocations&) = delete;
  SparedAllocations& operator=(const SparedAllocations&) = delete;
};

}  // namespace Zovoru::test
