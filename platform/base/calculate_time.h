// Traces how long its scope took, as debug detail.
#pragma once

#include <chrono>

#include "platform/base/trace.h"

namespace Zovoru {

// Takes the steady clock at construction and traces the difference on destruction, in whole
// milliseconds rounded down. The name is kept as a pointer, so its text must outlive the object; a
// string literal does.
class CCalculateTime {
 public:
  explicit CCalculateTime(const char* name) : m_name(name) {}
  CCalculateTime(const CCalculateTime&) = delete;
  CCalculateTime& operator=(const CCalculateTime&) = delete;

  ~CCalculateTime() {
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    traceDebug("%s took %d ms", m_name, elapsed / std::chrono::milliseconds(1));
  }

 private:
  const char* m_name;
  const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace Zovoru
