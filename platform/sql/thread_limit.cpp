/*
 * Keeps a set of the threads inside for each source name, makes the constructor wait while that
 * set is full, and lets the destructor free the place and wake one waiter.
 */
#include "platform/sql/thread_limit.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/base/trace.h"

namespace Zovoru {

struct CFMThreadLimitSingle::Source {
  std::mutex mutex;
  std::condition_variable left;
  std::set<std::thread::id> inside;  // Guarded by mutex.
};

CFMThreadLimitSingle::Source& CFMThreadLimitSingle::sourceNamed(std::string_view file) {
  static std::mutex mutex;
  static std::map<std::string, Source> sources;
  const std::lock_guard lock(mutex);
  // Entries are never erased and map nodes do not move, so the reference stays valid after this
  // lock is released.
  return sources[std::string(file)];
}

CFMThreadLimitSingle::CFMThreadLimitSingle(std::string_view sourceFile, uint32_t line) {
  Source& source = sourceNamed(sourceFile);
  std::unique_lock lock(source.mutex);
  // A nested guard leaves m_entered null, so its destructor does not give up the outer guard's
  // place.
  if (source.inside.contains(std::this_thread::get_id())) return;
  while (source.inside.size() >= kThreadsPerSource) {
    traceDebug("CFMThreadLimitSingle, waiting at %s:%d", sourceFile, line);
    source.left.wait(lock);
  }
  source.inside.insert(std::this_thread::get_id());
  m_entered = &source;
}

CFMThreadLimitSingle::~CFMThreadLimitSingle() {
  if (!m_entered) return;
  const std::lock_guard lock(m_entered->mutex);
  m_entered->inside.erase(std::this_thread::get_id());
  m_entered->left.notify_one();
}

}  // namespace Zovoru
