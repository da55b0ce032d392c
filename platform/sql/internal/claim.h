// The claim of one service process on its database, held for as long as the platform runs. The
// managers hold rules and alarms in memory, so a second process on the same tables would undo the
// first one's changes. The end of the process releases the claim however it ends. Tools outside
// the service still read and write. Safe from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace Zovoru {

class DatabaseClaim {
 public:
  virtual ~DatabaseClaim() = default;

  // Waits a second or two for another process to let go, then throws SAException. While the claim
  // is held, the process gets the same one again.
  static std::shared_ptr<DatabaseClaim> take(const std::string& database,
                                             std::chrono::milliseconds timeOut);

  // Throws SAException unless the claim is held. One that was lost with its connection is taken
  // again first, waiting as take() does.
  virtual void requireHeld() = 0;

 protected:
  // False when another process holds it. Throws SAException when it cannot be asked.
  virtual bool tryTake() = 0;
};

}  // namespace Zovoru
