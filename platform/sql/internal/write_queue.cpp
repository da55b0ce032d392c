#include "platform/sql/internal/write_queue.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

#include "platform/base/trace.h"
#include "platform/sql/exception.h"

namespace Zovoru {
namespace {

struct Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::list<uint64_t> waiting;  // The writers' tickets, first come first. Guarded by mutex.
  uint64_t nextTicket = 0;      // Guarded by mutex.
  bool held = false;            // Guarded by mutex.
};

// Never destroyed, so that a thread that ends after the exit's destructors still finds it.
Queue& queue() {
  static auto* const instance = new Queue;
  return *instance;
}

thread_local bool t_holdsTurn = false;
thread_local int32_t t_openTransactions = 0;

}  // namespace

ProcessWriteTurn::ProcessWriteTurn(std::chrono::milliseconds tracedAfter, Nested nested) {
  if (t_holdsTurn) {
    if (nested == Nested::Joins) return;
    throw SAException(
        "this thread holds the turn to write already; a write on another connection would wait "
        "for itself");
  }
  Queue& shared = queue();
  std::unique_lock lock(shared.mutex);
  const uint64_t ticket = shared.nextTicket++;
  shared.waiting.push_back(ticket);
  const auto mine = [&] { return !shared.held && shared.waiting.front() == ticket; };
  if (!shared.changed.wait_for(lock, tracedAfter, mine)) {
    traceDebug(
        "a write of this service has held the turn to write longer than poolTimeOut; waiting "
        "until it ends");
    shared.changed.wait(lock, mine);
  }
  shared.waiting.pop_front();
  shared.held = true;
  t_holdsTurn = true;
  m_taken = true;
}

ProcessWriteTurn::~ProcessWriteTurn() {
  if (!m_taken) return;
  Queue& shared = queue();
  const std::lock_guard lock(shared.mutex);
  shared.held = false;
  t_holdsTurn = false;
  shared.changed.notify_all();
}

bool holdsProcessWriteTurn() noexcept { return t_holdsTurn; }

void transactionOpens() noexcept { ++t_openTransactions; }

// A transaction that ends on another thread than it began cannot make a count negative.
void transactionEnds() noexcept {
  if (t_openTransactions > 0) --t_openTransactions;
}

bool isInDatabaseWork() noexcept { return t_holdsTurn || t_openTransactions > 0; }

}  // namespace Zovoru
