// Adds its amount to the process-wide total of its name for as long as it lives. Totals may be read
// from any thread; one counter object belongs to one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/base/export.h"

namespace Zovoru {

class ZOVORU_PLATFORM_API CFMCounter {
 public:
  CFMCounter(const std::string& name, int64_t amount);
  ~CFMCounter() { m_total -= m_amount; }
  CFMCounter(const CFMCounter&) = delete;
  CFMCounter& operator=(const CFMCounter&) = delete;

  void addCount(int64_t amount);

  static int64_t getTotalCount(const std::string& name);

 private:
  std::atomic<int64_t>& m_total;
  int64_t m_amount = 0;
};

}  // namespace Zovoru
