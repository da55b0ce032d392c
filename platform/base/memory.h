// Memory that runs out. An operation that does all that can fail before its commit, and after it
// only what cannot fail, leaves nothing done when an allocation fails, and answers so.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>

#include "platform/base/result.h"
#include "platform/base/trace.h"

namespace Zovoru {

// Traces without allocating.
inline void traceOutOfMemory(std::string_view operation) noexcept {
  traceError("%s, memory ran out", operation);
}

// Runs such an operation, and answers OutOfMemory when one of its allocations fails. Its other
// exceptions pass through, for a caller that expects them.
template <class Operation>
int32_t answeringOutOfMemory(std::string_view operation, Operation&& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    traceOutOfMemory(operation);
    return Result::OutOfMemory;
  }
}

}  // namespace Zovoru
