// The turn to write among this process's own transactions, and what a thread is doing with the
// database. Writers of the process take their turns here, in the order in which they come, before
// they take a connection, so that a writer waiting for its turn holds none and readers keep the
// pool. The database's own lock (DriverSession::begin) then only keeps other processes out.
// Safe from any thread.
#pragma once

#include <chrono>

#include "platform/base/export.h"

namespace Zovoru {

// Holds the process's turn to write for its scope. A writer waits as long as the one ahead of it
// holds the turn: every call to the database is bounded, and nothing that may wait for another
// thread is called while the turn is held, so the writer ahead ends by itself, however long its
// work. Once the wait has lasted `tracedAfter` the trace says so, once.
class ProcessWriteTurn {
 public:
  // What a thread that holds the turn already gets: the same turn, for a transaction inside an
  // operation that took it, or SAException, for a write on another connection, which would wait
  // for itself.
  enum class Nested : bool { Joins, Refused };

  ProcessWriteTurn(std::chrono::milliseconds tracedAfter, Nested nested);
  ~ProcessWriteTurn();
  ProcessWriteTurn(const ProcessWriteTurn&) = delete;
  ProcessWriteTurn& operator=(const ProcessWriteTurn&) = delete;

 private:
  bool m_taken = false;
};

// Whether this thread holds the process's turn to write.
bool holdsProcessWriteTurn() noexcept;

// Counts the transactions open on this thread's connections.
void transactionOpens() noexcept;
void transactionEnds() noexcept;

// Whether this thread holds the process's turn to write or has a transaction open. Nothing that may
// wait for another thread of the host is called then, since that thread may be waiting for the
// turn or for this transaction's locks.
ZOVORU_PLATFORM_API bool isInDatabaseWork() noexcept;

}  // namespace Zovoru
