#include "platform/sql/internal/claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/base/trace.h"
#include "platform/sql/exception.h"
#include "platform/sql/internal/drivers.h"

namespace Zovoru {
namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(50);
// Long enough for the server to notice that a process has died, short enough for a host to wait.
constexpr auto kPatience = std::chrono::milliseconds(1500);

// False when another process still holds the claim after a while.
template <class Attempt>
bool patiently(Attempt attempt) {
  const auto giveUpAt = std::chrono::steady_clock::now() + kPatience;
  while (!attempt()) {
    if (std::chrono::steady_clock::now() >= giveUpAt) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
  return true;
}

SAException systemError(const std::string& path) {
  return SAException(path + ": " + std::error_code(errno, std::generic_category()).message());
}

// A lock on a file beside the database. The system drops it when the process ends, and only the
// library asks for it, so the database file stays open to every tool.
class FileClaim final : public DatabaseClaim {
 public:
  explicit FileClaim(const std::string& database) : m_path(database + "-lock") {
    m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) throw systemError(m_path);
  }

  ~FileClaim() override { ::close(m_fd); }
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  void requireHeld() override {}

 protected:
  // A lock of the process, not of the descriptor, so a child that forks holds none.
  bool tryTake() override {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(m_fd, F_SETLK, &whole) == 0) return true;
    if (errno == EACCES || errno == EAGAIN) return false;
    throw systemError(m_path);
  }

 private:
  std::string m_path;
  int m_fd = -1;
};

// A session-level advisory lock, on a connection of its own. The server drops it with the session.
// Its key is not the one by which writers take turns.
class ServerClaim final : public DatabaseClaim {
  // Two numbers, where the writers' lock is one, so that the two never meet.
  static constexpr std::string_view kKey =
      "hashtext('zovoru-fm.service'), hashtext(current_schema())";

 public:
  ServerClaim(std::string database, std::chrono::milliseconds timeOut)
      : m_database(std::move(database)), m_timeOut(timeOut) {}

  // The server would release it only once it has seen the session end.
  ~ServerClaim() override {
    if (!m_session || !m_session->isAlive()) return;
    try {
      m_session->prepare("select pg_advisory_unlock(" + std::string(kKey) + ")")->execute({});
    } catch (const SAException& error) {
      traceDebug("DatabaseClaim, closing the session releases it instead: %s", error.what());
    }
  }
  ServerClaim(const ServerClaim&) = delete;
  ServerClaim& operator=(const ServerClaim&) = delete;

  void requireHeld() override {
    const std::lock_guard lock(m_mutex);
    if (m_session && m_session->isAlive()) return;
    m_session.reset();
    if (!patiently([&] { return tryTakeLocked(); })) {
      throw SAException("the claim on the database was lost, and another service process has it");
    }
  }

 protected:
  bool tryTake() override {
    const std::lock_guard lock(m_mutex);
    return tryTakeLocked();
  }

 private:
  bool tryTakeLocked() {
    if (!m_session) m_session = openPostgres(m_database, m_timeOut);
    const auto ask = m_session->prepare("select pg_try_advisory_lock(" + std::string(kKey) + ")");
    ask->execute({});
    return ask->fetch() && ask->bytes(0) == "t";
  }

  const std::string m_database;
  const std::chrono::milliseconds m_timeOut;
  std::mutex m_mutex;
  std::unique_ptr<DriverSession> m_session;  // Guarded by m_mutex.
};

}  // namespace

std::shared_ptr<DatabaseClaim> DatabaseClaim::take(const std::string& database,
                                                   std::chrono::milliseconds timeOut) {
  // A second lock of the process on the same file would be released with the first.
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<DatabaseClaim>> held;
  const std::lock_guard lock(mutex);
  if (auto claim = held[database].lock()) return claim;

  std::shared_ptr<DatabaseClaim> claim;
  if (formOf(database) == DatabaseForm::PostgresUrl) {
    claim = std::make_shared<ServerClaim>(database, timeOut);
  } else {
    claim = std::make_shared<FileClaim>(database);
  }
  // A process that has just died may not have been noticed yet by the server.
  if (!patiently([&] { return claim->tryTake(); })) {
    throw SAException("another service process is using the database");
  }
  held[database] = claim;
  return claim;
}

}  // namespace Zovoru
