#include "platform/sql/internal/claim.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

#include "platform/base/trace.h"
#include "platform/sql/command.h"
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

bool lockRange(int fd, short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// The descriptors of the files that the process has claimed, one for each file, and the number of
// claims on each. Closing any descriptor of a file drops every record lock that the process's
// SQLite connections hold on it, after which another process could delete the write-ahead log
// under them; so a descriptor whose claims have ended is closed only once no other descriptor of
// the process leads to its file. A forked child closes its copies: it holds no record lock, and the
// claim then ends with the process that took it.
class ClaimedFiles {
 public:
  static ClaimedFiles& instance() {
    // Never destroyed: a host that returns from main with the platform running releases its claims
    // after the statics.
    static ClaimedFiles* const files = new ClaimedFiles;
    return *files;
  }

  // Opened for writing, which a write lock needs. None when the file does not exist and may not be
  // created.
  std::optional<OpenFile> add(const std::string& path, bool create) {
    const std::lock_guard lock(m_mutex);
    closeWhereSafe();
    if (const auto identity = identityAt(path)) {
      if (const auto known = m_files.find(*identity); known != m_files.end()) {
        ++known->second.claims;
        return OpenFile{known->second.fd, *identity};
      }
    }
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | (create ? O_CREAT : 0), kNewFileMode);
    if (fd < 0 && errno == ENOENT && !create) return std::nullopt;
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
      const SAException error = systemError(path);
      if (fd >= 0) ::close(fd);
      throw error;
    }
    const FileIdentity identity{status.st_dev, status.st_ino};
    const auto [entry, added] =
        m_files.try_emplace(identity, Entry{.fd = fd, .claims = 0, .spares = {}});
    // Renamed into place meanwhile, the file has a descriptor already, and the new one waits to be
    // closed with it.
    if (!added) entry->second.spares.push_back(fd);
    ++entry->second.claims;
    return OpenFile{entry->second.fd, identity};
  }

  // The locks go with the last claim on the file, and not before: a claim that the process takes
  // again while an old one ends shares the old one's locks. They belong to the open file
  // description, not to the process, so no other descriptor's close releases them.
  void remove(const OpenFile& file) {
    const std::lock_guard lock(m_mutex);
    const auto known = m_files.find(file.identity);
    if (known == m_files.end() || --known->second.claims > 0) return;
    lockRange(known->second.fd, F_UNLCK, 0, 0);
    closeWhereSafe();
  }

 private:
  // As SQLite creates a database file.
  static constexpr mode_t kNewFileMode = 0644;

  struct Entry {
    int fd;
    int claims = 0;
    std::vector<int> spares;  // Further descriptors of the file, to be closed.
  };

  ClaimedFiles() {
    pthread_atfork([] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
                   [] { instance().closeInChild(); });
  }

  void closeWhereSafe() {
    for (auto entry = m_files.begin(); entry != m_files.end();) {
      const bool unclaimed = entry->second.claims == 0;
      if ((!unclaimed && entry->second.spares.empty()) ||
          othersLeadTo(entry->first, entry->second)) {
        ++entry;
        continue;
      }
      for (const int fd : entry->second.spares) ::close(fd);
      entry->second.spares.clear();
      if (!unclaimed) {
        ++entry;
        continue;
      }
      ::close(entry->second.fd);
      entry = m_files.erase(entry);
    }
  }

  // Whether a descriptor of the process that is not the entry's leads to its file. When that
  // cannot be known, one may.
  static bool othersLeadTo(const FileIdentity& file, const Entry& entry) noexcept {
    try {
      return othersListedLeadTo(file, entry);
    } catch (const std::exception&) {
      return true;
    }
  }

  static bool othersListedLeadTo(const FileIdentity& file, const Entry& entry) {
    std::error_code error;
    for (std::filesystem::directory_iterator descriptor("/proc/self/fd", error), end;
         !error && descriptor != end; descriptor.increment(error)) {
      const std::string name = descriptor->path().filename().string();
      int fd = -1;
      if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() ||
          fd == entry.fd || std::ranges::find(entry.spares, fd) != entry.spares.end()) {
        continue;
      }
      struct stat status {};
      if (::fstat(fd, &status) == 0 && FileIdentity{status.st_dev, status.st_ino} == file) {
        return true;
      }
    }
    return static_cast<bool>(error);
  }

  void closeInChild() {
    for (const auto& [identity, entry] : m_files) {
      ::close(entry.fd);
      for (const int fd : entry.spares) ::close(fd);
    }
    m_files.clear();
    m_mutex.unlock();
  }

  std::mutex m_mutex;
  std::map<FileIdentity, Entry> m_files;  // Guarded by m_mutex.
};

// A lock on the database file itself, which every name of the file meets, and one on the index of
// its write-ahead log, named after the path: a service whose file has been moved or removed goes on
// using the log and the index at the old path, which a second service on a new file at that path
// would read as its own. An earlier version's lock file beside the database is locked as well,
// where there is one.
class FileClaim final : public DatabaseClaim {
 public:
  explicit FileClaim(std::string path)
      : m_path(std::move(path)), m_file(openDatabase(m_path)), m_index(indexOf(m_path)) {}

  ~FileClaim() override {
    if (!takenByThisProcess()) return;
    for (const std::optional<OpenFile>& file : {std::optional(m_file), m_indexFile, m_oldLock}) {
      if (file) ClaimedFiles::instance().remove(*file);
    }
  }
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  // The file's, whatever its name.
  std::string key() const {
    return "file " + std::to_string(m_file.identity.device) + " " +
           std::to_string(m_file.identity.inode);
  }

 protected:
  // A file that has been removed or renamed is one that nobody opens again, and whose write-ahead
  // log stays behind at the old name. One stat at each write transaction costs nothing beside it.
  void requireHeldHere() override {
    if (identityAt(m_path) != m_file.identity) {
      throw SAException(m_path +
                        ": the database file has been removed or replaced since the start, and "
                        "nothing is written while another file or none is at the path");
    }
  }

  bool tryTake() override {
    if (!lockByte(m_file, m_path)) return false;
    if (!m_oldLock) m_oldLock = ClaimedFiles::instance().add(m_path + "-lock", false);
    if (m_oldLock && !lockRange(m_oldLock->fd, F_WRLCK, 0, 0))
      return refusedOrThrow(m_path + "-lock");
    return lockIndex();
  }

  // SQLite makes the index when it first opens the database.
  void coverOpenedDatabase() override {
    if (!lockIndex()) throw SAException("another service process is using the database");
    if (!m_indexFile)
      throw SAException(m_index + ": SQLite has made no index of the write-ahead log");
  }

 private:
  static OpenFile openDatabase(const std::string& path) {
    // A name that is not an absolute path is one that SQLite reads otherwise, as a database in
    // memory for one.
    if (!path.starts_with('/')) throw SAException(path + ": the database is not a file");
    try {
      if (auto file = ClaimedFiles::instance().add(path, true)) return *file;
      throw SAException(path + ": not created");
    } catch (const SAException& error) {
      throw SAException(std::string("unable to open the database file ") + error.what());
    }
  }

  // SQLite names the index after the path with its symlinks resolved.
  static std::string indexOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return (error ? path : resolved.string()) + "-shm";
  }

  bool lockIndex() {
    if (!m_indexFile) m_indexFile = ClaimedFiles::instance().add(m_index, false);
    return !m_indexFile || lockByte(*m_indexFile, m_index);
  }

  // SQLite locks bytes 0x40000000 to 0x400001ff of the database file, and bytes 120 to 135 of the
  // index; the claim's byte is apart from both, so the tools that share the files never wait for
  // it.
  static bool lockByte(const OpenFile& file, const std::string& path) {
    constexpr off_t kClaimByte = 0x50000000;
    return lockRange(file.fd, F_WRLCK, kClaimByte, 1) || refusedOrThrow(path);
  }

  static bool refusedOrThrow(const std::string& path) {
    if (errno == EACCES || errno == EAGAIN) return false;
    throw systemError(path);
  }

  const std::string m_path;
  const OpenFile m_file;
  const std::string m_index;
  // Taken by the thread that takes the claim, before the platform hands the claim out.
  std::optional<OpenFile> m_indexFile;
  std::optional<OpenFile> m_oldLock;
};

// A session-level advisory lock, on a connection of its own, which the server's limits on idle
// sessions do not end. The server drops it with the session. Its key is two numbers, where the
// writers' lock has one, so that the two never meet: the second is the oid of the schema, which no
// other schema of the database shares. Every session of the service works in that schema.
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

  std::string schema() const override {
    const std::lock_guard lock(m_mutex);
    return m_schema;
  }

 protected:
  void requireHeldHere() override {
    const std::lock_guard lock(m_mutex);
    if (m_session && m_session->isAlive()) return;
    m_session.reset();
    if (!patiently([&] { return tryTakeLocked(); })) {
      lose("the claim on the database was lost, and another service process has it");
    }
  }

  bool tryTake() override {
    const std::lock_guard lock(m_mutex);
    return tryTakeLocked();
  }

 private:
  static std::string lockCall(std::string_view function, std::string_view schemaKey) {
    return std::string(function).append("(").append(kService).append(", ").append(schemaKey) + ")";
  }

  // The tables go into the current schema: the first of the search path that exists, at the start.
  // A session that fails to take the lock is closed, so that it never passes for the claim.
  bool tryTakeLocked() {
    if (!m_session) m_session = openClaimSession();
    std::string schema;
    std::string key;
    bool taken = false;
    {
      const auto ask = m_session->prepare(
          "select current_schema(), schema.key, " + lockCall("pg_try_advisory_lock", "schema.key") +
          " from (select (select (oid::bigint - 2147483648)::integer from pg_namespace"
          " where nspname = current_schema()) as key) as schema");
      ask->execute({});
      if (!ask->fetch()) throw SAException("the server did not answer the claim");
      schema = ask->bytes(0);
      key = ask->bytes(1);
      taken = ask->bytes(2) == "t";
    }
    if (key.empty()) {
      const std::string searchPath = currentSearchPath();
      m_session.reset();
      throw SAException("the search path \"" + searchPath +
                        "\" names no schema that exists, so there is none to hold the tables");
    }
    if (!taken) {
      m_session.reset();
      return false;
    }
    m_schema = schema;
    m_schemaKey = static_cast<int32_t>(numberOfField(key));
    return true;
  }

  std::unique_ptr<DriverSession> openClaimSession() const {
    auto session = openPostgres(m_database, m_timeOut, m_schema);
    session
        ->prepare(
            "select set_config(name, '0', false) from pg_settings"
            " where name in ('idle_session_timeout', 'idle_in_transaction_session_timeout')")
        ->execute({});
    return session;
  }

  std::string currentSearchPath() const {
    const auto ask = m_session->prepare("select current_setting('search_path')");
    ask->execute({});
    return ask->fetch() ? ask->bytes(0) : std::string();  // Before the session may go.
  }

  const std::string m_database;
  const std::chrono::milliseconds m_timeOut;
  mutable std::mutex m_mutex;
  std::unique_ptr<DriverSession> m_session;  // Guarded by m_mutex.
  std::string m_schema;                      // Guarded by m_mutex; set once.
  int32_t m_schemaKey = 0;                   // Guarded by m_mutex.
};

// A token that no other start of a service shares.
std::string newToken() {
  std::random_device random;
  std::string token = std::to_string(::getpid()) + "-" +
                      std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  for (int i = 0; i < 4; ++i) token += "-" + std::to_string(random());
  return token;
}

}  // namespace

std::shared_ptr<DatabaseClaim> DatabaseClaim::take(const std::string& database,
                                                   std::chrono::milliseconds timeOut) {
  // A second lock of the process on the same file or schema would be refused by the first. The
  // map's entries go with their claims.
  static std::mutex mutex;
  static auto& held = *new std::map<std::string, std::weak_ptr<DatabaseClaim>>;
  const std::lock_guard lock(mutex);
  std::erase_if(held, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<DatabaseClaim> claim;
  std::string key = database;
  if (formOf(database) == DatabaseForm::PostgresUrl) {
    claim = std::make_shared<ServerClaim>(database, timeOut);
  } else {
    auto file = std::make_shared<FileClaim>(database);
    key = file->key();
    claim = std::move(file);
  }
  if (auto known = held[key].lock(); known && known->takenByThisProcess()) return known;
  // A process that has just died may not have been noticed yet by the server.
  if (!patiently([&] { return claim->tryTake(); })) {
    throw SAException("another service process is using the database");
  }
  held[key] = claim;
  return claim;
}

void DatabaseClaim::establish(SAConnection& db) {
  coverOpenedDatabase();
  const std::string fence = db.dialect().claimFence;
  executeSql(db, "delete from tbl_fm_claim");
  executeSql(db, SqlText("insert into tbl_fm_claim (Id, Token) values (1, ?)", {newToken()}));
  SACommand read(db, "select " + fence);
  read.Execute();
  if (!read.FetchNext()) throw SAException("the claim row cannot be read back");
  m_expected = read.Field(1).asString();
  m_fence = fence;
}

void DatabaseClaim::requireHeld() {
  if (m_lost.load()) {
    const std::lock_guard lock(m_lostMutex);
    throw SAException(m_lostReason);
  }
  requireHeldHere();
}

void DatabaseClaim::confirm(std::string_view found) {
  if (found == m_expected) return;
  lose(
      "another service process has held the claim on the database since this one started, or its "
      "tables have been made anew, so what this one holds may differ from them");
}

void DatabaseClaim::lose(const std::string& why) {
  const std::lock_guard lock(m_lostMutex);
  if (!m_lost.exchange(true)) {
    m_lostReason = why + "; it writes nothing until it is started again";
    traceError("DatabaseClaim, %s", m_lostReason);
  }
  throw SAException(m_lostReason);
}

}  // namespace Zovoru
