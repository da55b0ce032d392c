#include "platform/base/counter.h"

#include <map>

#include "platform/base/locks.h"

namespace Zovoru {
namespace {

std::atomic<int64_t>& totalNamed(const std::string& name) {
  static ACE_Thread_Mutex mutex;
  static std::map<std::string, std::atomic<int64_t>> totals;
  MutexGuard guard(mutex);
  return totals[name];
}

}  // namespace

CFMCounter::CFMCounter(const std::string& name, int64_t amount) : m_total(totalNamed(name)) {
  addCount(amount);
}

void CFMCounter::addCount(int64_t amount) {
  m_amount += amount;
  m_total += amount;
}

int64_t CFMCounter::getTotalCount(const std::string& name) { return totalNamed(name); }

}  // namespace Zovoru
