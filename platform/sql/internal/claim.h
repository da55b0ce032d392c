// The claim of one service process on its database, held for as long as the platform runs. The
// managers hold rules and alarms in memory, so a second process on the same tables would undo the
// first one's changes. The end of the process releases the claim however it ends, and a child that
// it forks holds none. Tools outside the service still read and write. Safe from any thread.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

namespace Zovoru {

class DatabaseClaim {
 public:
  virtual ~DatabaseClaim() = default;

  // Waits a second or two for another process to let go, then throws SAException. While the claim
  // is held, the process gets the same one again. A SQLite database is named by an absolute path
  // to a file that exists.
  static std::shared_ptr<DatabaseClaim> take(const std::string& database,
                                             std::chrono::milliseconds timeOut);

  // Throws SAException, with a text that says why, unless the claim is held on the database that
  // the platform opened. One that was lost with its connection is taken again first, waiting as
  // take() does.
  virtual void requireHeld() = 0;

 protected:
  // False when another process holds it. Throws SAException when it cannot be asked.
  virtual bool tryTake() = 0;

  // A forked child shares the claim's descriptor or session, which are its parent's to release.
  bool takenByThisProcess() const { return ::getpid() == m_taker; }

 private:
  const pid_t m_taker = ::getpid();
};

}  // namespace Zovoru
