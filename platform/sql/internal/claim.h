// The claim of one service process on its database, held for as long as the platform runs. The
// managers hold rules and alarms in memory, so a second process on the same tables would undo the
// first one's changes. The end of the process releases the claim however it ends, and a child that
// it forks holds none. Tools outside the service still read and write. Safe from any thread.
//
// When it takes the claim, the service writes a token of its own into the claim row of the
// database (establish()), and each transaction that writes reads the row back in the round trip
// that takes the turn to write (fence(), confirm()). A service that finds another value there has
// had the claim taken from it, or its tables made anew, and what it holds may no longer be what the
// tables hold: it writes nothing more until it is started again.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace Zovoru {

class SAConnection;

class DatabaseClaim {
 public:
  virtual ~DatabaseClaim() = default;

  // Waits a second or two for another process to let go, then throws SAException. While the claim
  // is held, the process gets the same one again. A SQLite database is named by an absolute path;
  // its file is created when there is none, before anything opens it.
  static std::shared_ptr<DatabaseClaim> take(const std::string& database,
                                             std::chrono::milliseconds timeOut);

  // Inside the first transaction of the start, which writes nothing before it: writes the token.
  void establish(SAConnection& db);

  // Throws SAException, with a text that says why, unless the claim is held on the database that
  // the platform opened. One that was lost with its connection is taken again first, waiting as
  // take() does; the fence of the write that follows tells whether it was held by another
  // meanwhile.
  void requireHeld();

  // What a transaction that writes reads beside its turn to write: empty before establish().
  const std::string& fence() const { return m_fence; }

  // Throws SAException, and refuses every write from then on, unless `found` is what the fence read
  // when the claim was established.
  void confirm(std::string_view found);

  // The schema that every session works in, on PostgreSQL; the empty text on SQLite.
  virtual std::string schema() const { return {}; }

 protected:
  // False when another process holds it. Throws SAException when it cannot be asked.
  virtual bool tryTake() = 0;
  virtual void requireHeldHere() = 0;
  // Once the first connection of the service has opened the database.
  virtual void coverOpenedDatabase() {}

  // A forked child shares the claim's descriptor or session, which are its parent's to release.
  bool takenByThisProcess() const { return ::getpid() == m_taker; }

  // Refuses every write from then on. Throws SAException with the reason.
  [[noreturn]] void lose(const std::string& why);

 private:
  const pid_t m_taker = ::getpid();
  std::string m_fence;     // Set once, before the pool is handed out.
  std::string m_expected;  // Alike.
  std::atomic<bool> m_lost = false;
  std::mutex m_lostMutex;
  std::string m_lostReason;  // Guarded by m_lostMutex.
};

}  // namespace Zovoru
