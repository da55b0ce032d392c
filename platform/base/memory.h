// Memory that runs out. An operation that does all that can fail before its commit, and after it
// only what cannot fail, leaves nothing done when an allocation fails, and answers so.
#pragma once

#include <cstdint>
#include <new>

#include "platform/base/result.h"
#include "platform/base/trace.h"

namespace Zovoru {

// Runs such an operation, which answers OutOfMemory when an allocation fails.
template <class Operation>
int32_t failingWhenMemoryRunsOut(const char* operation, Operation&& run) noexcept {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    traceError("%s, memory ran out", operation);
    return Result::OutOfMemory;
  }
}

// The same for an operation whose other exceptions a caller may expect, which pass through.
template <class Operation>
int32_t answeringOutOfMemory(const char* operation, Operation&& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    traceError("%s, memory ran out", operation);
    return Result::OutOfMemory;
  }
}

}  // namespace Zovoru
