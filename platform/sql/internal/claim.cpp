#include "platform/sql/internal/claim.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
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

// A file whatever its name: a symlink and a hard link lead to the same one.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// None when nothing is at the path.
std::optional<FileIdentity> identityAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

struct OpenFile {
  int fd;
  FileIdentity identity;
};

// The descriptors of the database files that the process has claimed, one for each file, and the
// number of claims on each. Closing any descriptor of a file drops every record lock that the
// process's SQLite connections hold on it, after which another process could delete the
// write-ahead log under them; so none is closed while the process lives. A forked child closes its
// copies: it holds no record lock, and the claim then ends with the process that took it.
class ClaimedFiles {
 public:
  static ClaimedFiles& instance() {
    static ClaimedFiles files;
    return files;
  }

  // Opened for writing, which a write lock needs.
  OpenFile add(const std::string& path) {
    const std::lock_guard lock(m_mutex);
    if (const auto identity = identityAt(path)) {
      if (const auto known = m_files.find(*identity); known != m_files.end()) {
        ++known->second.claims;
        return {known->second.fd, *identity};
      }
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) throw systemError(path);
    const FileIdentity identity{status.st_dev, status.st_ino};
    // A file renamed meanwhile may have one already. The new one then stays open beside it.
    Entry& entry = m_files.try_emplace(identity, Entry{fd}).first->second;
    ++entry.claims;
    return {entry.fd, identity};
  }

  // The lock goes with the last claim on the file, and not before: a claim that the process takes
  // again while an old one ends shares the old one's lock.
  void remove(const OpenFile& file) {
    const std::lock_guard lock(m_mutex);
    const auto known = m_files.find(file.identity);
    if (known == m_files.end() || --known->second.claims > 0) return;
    lockByte(known->second.fd, F_UNLCK);
  }

  // SQLite locks bytes 0x40000000 to 0x400001ff of the file and keeps the locks of the write-ahead
  // log in the -shm file; the claim's byte is apart from both, so the tools that share the file
  // never wait for it. The lock belongs to the open file description, not to the process, so no
  // other descriptor's close releases it.
  static bool lockByte(int fd, short type) {
    struct flock byte {};
    byte.l_type = type;
    byte.l_whence = SEEK_SET;
    byte.l_start = kClaimByte;
    byte.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &byte) == 0;
  }

 private:
  static constexpr off_t kClaimByte = 0x50000000;

  struct Entry {
    int fd;
    int claims = 0;
  };

  ClaimedFiles() {
    pthread_atfork([] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
                   [] { instance().closeInChild(); });
  }

  void closeInChild() {
    for (const auto& [identity, entry] : m_files) ::close(entry.fd);
    m_files.clear();
    m_mutex.unlock();
  }

  std::mutex m_mutex;
  std::map<FileIdentity, Entry> m_files;  // Guarded by m_mutex.
};

// A lock on the database file itself, which every name of the file meets.
class FileClaim final : public DatabaseClaim {
 public:
  explicit FileClaim(std::string path)
      : m_path(std::move(path)), m_file(ClaimedFiles::instance().add(m_path)) {}

  ~FileClaim() override {
    if (takenByThisProcess()) ClaimedFiles::instance().remove(m_file);
  }
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  // A file that has been removed or renamed is one that nobody opens again, and whose write-ahead
  // log stays behind at the old name. One stat at each write transaction costs nothing beside it.
  void requireHeld() override {
    if (identityAt(m_path) != m_file.identity) {
      throw SAException(m_path +
                        ": the database file has been removed or replaced since the start, and "
                        "nothing is written while another file or none is at the path");
    }
  }

 protected:
  bool tryTake() override {
    if (ClaimedFiles::lockByte(m_file.fd, F_WRLCK)) return true;
    if (errno == EACCES || errno == EAGAIN) return false;
    throw systemError(m_path);
  }

 private:
  const std::string m_path;
  const OpenFile m_file;
};

// A session-level advisory lock, on a connection of its own. The server drops it with the session.
// Its key is two numbers, where the writers' lock has one, so that the two never meet: the second
// is the oid of the schema, which no other schema of the database shares.
class ServerClaim final : public DatabaseClaim {
  static constexpr std::string_view kService = "hashtext('zovoru-fm.service')";

 public:
  ServerClaim(std::string database, std::chrono::milliseconds timeOut)
      : m_database(std::move(database)), m_timeOut(timeOut) {}

  // The server would release it only once it has seen the session end.
  ~ServerClaim() override {
    if (!takenByThisProcess() || !m_session || !m_session->isAlive()) return;
    try {
      m_session->prepare(lockCall("pg_advisory_unlock", std::to_string(m_schemaKey)))->execute({});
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
  static std::string lockCall(std::string_view function, std::string_view schemaKey) {
    return std::string(function).append("(").append(kService).append(", ").append(schemaKey) + ")";
  }

  // The tables go into the current schema: the first of the search path that exists.
  bool tryTakeLocked() {
    if (!m_session) m_session = openPostgres(m_database, m_timeOut);
    const auto ask = m_session->prepare(
        "select current_setting('search_path'), schema.key, " +
        lockCall("pg_try_advisory_lock", "schema.key") +
        " from (select (select (oid::bigint - 2147483648)::integer from pg_namespace"
        " where nspname = current_schema()) as key) as schema");
    ask->execute({});
    if (!ask->fetch()) throw SAException("the server did not answer the claim");
    if (ask->bytes(1).empty()) {
      throw SAException("the search path \"" + ask->bytes(0) +
                        "\" names no schema that exists, so there is none to hold the tables");
    }
    m_schemaKey = static_cast<int32_t>(ask->number(1));
    return ask->bytes(2) == "t";
  }

  const std::string m_database;
  const std::chrono::milliseconds m_timeOut;
  std::mutex m_mutex;
  std::unique_ptr<DriverSession> m_session;  // Guarded by m_mutex.
  int32_t m_schemaKey = 0;                   // Guarded by m_mutex.
};

// The claims held in the process by what they lock, so that two names of one file find one.
std::string keyOf(const std::string& database) {
  if (formOf(database) == DatabaseForm::PostgresUrl) return database;
  const auto identity = identityAt(database);
  if (!identity) throw systemError(database);
  return "file " + std::to_string(identity->device) + " " + std::to_string(identity->inode);
}

}  // namespace

std::shared_ptr<DatabaseClaim> DatabaseClaim::take(const std::string& database,
                                                   std::chrono::milliseconds timeOut) {
  // A second lock of the process on the same file or schema would be refused by the first.
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<DatabaseClaim>> held;
  const std::lock_guard lock(mutex);
  const std::string key = keyOf(database);
  auto claim = held[key].lock();
  if (claim && claim->takenByThisProcess()) return claim;

  if (formOf(database) == DatabaseForm::PostgresUrl) {
    claim = std::make_shared<ServerClaim>(database, timeOut);
  } else {
    claim = std::make_shared<FileClaim>(database);
  }
  // A process that has just died may not have been noticed yet by the server.
  if (!patiently([&] { return claim->tryTake(); })) {
    throw SAException("another service process is using the database");
  }
  held[key] = claim;
  return claim;
}

}  // namespace Zovoru
