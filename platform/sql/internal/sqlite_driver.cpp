#include <sqlite3.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sql/exception.h"
#include "platform/sql/internal/drivers.h"

namespace Zovoru {
namespace {

bool exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// Names what this account may not write of what SQLite writes beside the database: the folder,
// where the log and its index are made, the file itself, and the two of them where they exist.
// The empty text when it may write them all.
std::string unwritable(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  for (const std::string& file : {folder, path, path + "-wal", path + "-shm"}) {
    if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0) {
      return " (" + file + " may not be written by this account)";
    }
  }
  return {};
}

constexpr Dialect kDialect{.parameter = "?",
                           .inList = "in (select value from json_each(?))",
                           .notInList = "not in (select value from json_each(?))",
                           .textType = "text",
                           .clobType = "any",
                           .rowIdColumn = "",
                           .tableOptions = "strict",
                           .uniqueText = "unique ({})",
                           .schemaUpgrade = "",
                           .claimFence = "(select Token from tbl_fm_claim where Id = 1)"};

// The write-ahead log grows while a reader holds an old version of the file, and keeps that size
// until the service stops unless it is bounded: once it is checkpointed after the reader, it is cut
// back to this.
constexpr int64_t kWriteAheadLogLimit = int64_t{16} << 20;

class SqliteStatement;

class SqliteSession final : public DriverSession {
 public:
  SqliteSession(const std::string& path, std::chrono::milliseconds timeOut, FileCreation creation);
  ~SqliteSession() override;
  SqliteSession(const SqliteSession&) = delete;
  SqliteSession& operator=(const SqliteSession&) = delete;

  const Dialect& dialect() const override { return kDialect; }
  bool isAlive() const override { return true; }
  std::unique_ptr<DriverStatement> prepare(const std::string& sql) override;

  // Takes the write lock at once. A reader that asks for it later would be refused, not queued.
  std::string begin(const std::string& fence) override {
    run("begin immediate");
    m_turn.take();
    m_inTransaction = true;
    m_writing = true;
    m_committed = false;
    return fence.empty() ? std::string() : readFence(fence);
  }

  // With the write-ahead log a deferred transaction reads one version of the file.
  void beginReading() override {
    run("begin deferred");
    m_inTransaction = true;
    m_writing = false;
  }

  // A commit that fails as the file does (a full disk, an error of the device) may have written
  // and synced the log's frames first, without the log's index, which the next process to open
  // the file rebuilds from the log: it then finds the transaction committed.
  void commit() override {
    try {
      run("commit");
    } catch (const SAException& error) {
      const int failure = sqlite3_extended_errcode(handle()) & 0xff;
      if (!m_writing || (failure != SQLITE_IOERR && failure != SQLITE_FULL)) throw;
      // Ended here, so that the session that settles the outcome does not wait for this one.
      try {
        rollback();
      } catch (const SAException&) {
        m_turn.release();
      }
      throw CommitOutcomeUnknown(error.what());
    }
    m_turn.release();
    m_inTransaction = false;
    if (!std::exchange(m_writing, false)) return;
    m_committed = true;
    observeCommitted([] {});
  }

  // This process's sessions read the log by its index, so none of them sees a transaction whose
  // commit failed before the index took it. Once a transaction of a new session has committed
  // after it, its frames are overwritten or follow frames that do not lead to them, and no longer
  // count either: the outcome is settled as not committed, for this process and the next.
  std::unique_ptr<DriverSession> settleLastCommit(bool& committed,
                                                  std::chrono::milliseconds wait) override {
    committed = m_committed;
    if (committed) return nullptr;
    auto settling = std::make_unique<SqliteSession>(m_path, wait, FileCreation::Refused);
    // Any change will do; the version is set to what it is.
    settling->run("begin immediate");
    {
      const auto version = settling->prepare("pragma user_version");
      version->execute({});
      if (!version->fetch()) throw SAException("the database has no version");
      settling->run("pragma user_version = " + std::to_string(version->number(0)));
    }
    settling->run("commit");
    settling->m_timeOut = m_timeOut;
    return settling;
  }

  void rollback() override {
    m_inTransaction = false;
    m_writing = false;
    if (!sqlite3_get_autocommit(handle())) run("rollback");
    m_turn.release();
  }

  void controlSavepoint(const std::string& sql) override { run(sql); }
  // A statement undoes itself when it fails, without a savepoint.
  void shareSavepoint(bool) noexcept override {}
  // A statement that is prepared once inserts each row, which is as fast as it goes.
  void copyRows(const std::string&, const std::vector<std::string>&,
                std::span<const SqlValue>) override {
    throw SAException("SQLite copies no rows");
  }

  sqlite3* handle() const { return m_db.get(); }
  SAException lastError() const { return SAException(sqlite3_errmsg(handle())); }
  void beforeStatement();

  // The one statement that still reads its rows from the file, if any.
  SqliteStatement* streaming = nullptr;

 private:
  static int waitForWriter(void* session, int attempt);
  void run(const std::string& sql) { prepare(sql)->execute({}); }
  std::string readFence(const std::string& fence);
  void useWriteAheadLog();

  std::string m_path;
  Handle<sqlite3, sqlite3_close_v2> m_db;
  std::chrono::milliseconds m_timeOut;
  std::chrono::steady_clock::time_point m_giveUpAt;
  bool m_waitingOnOwnWriter = false;  // The wait has run out, and a write of ours holds the turn.
  OwnWriteTurn m_turn;                // Held from begin() to the transaction's end.
  bool m_inTransaction = false;
  bool m_writing = false;    // The open transaction began with begin().
  bool m_committed = false;  // The last transaction begun with begin() has committed.
  std::string m_fence;       // Of m_readFence.
  std::unique_ptr<DriverStatement> m_readFence;
};

class SqliteStatement final : public DriverStatement {
 public:
  SqliteStatement(SqliteSession& session, const std::string& sql) : m_session(session) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(session.handle(), sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
      throw session.lastError();
    }
    m_statement.reset(prepared);
  }

  ~SqliteStatement() override { close(); }

  const DriverSession& session() const override { return m_session; }

  void execute(std::span<const SqlValue> values) override {
    close();
    m_session.beforeStatement();
    for (size_t i = 0; i < values.size(); ++i) bind(static_cast<int>(i) + 1, values[i]);
    const int64_t changesBefore = sqlite3_total_changes64(m_session.handle());
    if (step()) {
      m_state = State::BeforeFirstRow;
      m_session.streaming = this;
      if (!sqlite3_stmt_readonly(handle())) finishWrite();
    }
    const bool changed = sqlite3_total_changes64(m_session.handle()) != changesBefore;
    m_rowsAffected = changed ? sqlite3_changes64(m_session.handle()) : 0;
  }

  bool fetch() override {
    if (m_state == State::OnRow) return step();
    if (m_state == State::Copied) return nextCopiedRow();
    m_state = State::OnRow;
    return true;
  }

  void close() noexcept override {
    stopStreaming();
    sqlite3_clear_bindings(handle());
    m_copied.clear();
    m_copiedRowEnd = 0;
    m_copyFailure = nullptr;
  }

  int64_t rowsAffected() const override { return m_rowsAffected; }
  int columnCount() const override { return sqlite3_column_count(handle()); }

  std::string_view columnName(int column) const override {
    return sqlite3_column_name(handle(), column);
  }

  int64_t number(int column) const override {
    sqlite3_value* field = value(column);
    const int type = sqlite3_value_type(field);
    if (type == SQLITE_INTEGER || type == SQLITE_NULL) return sqlite3_value_int64(field);
    return numberOfField(bytes(column));
  }

  std::string bytes(int column) const override {
    sqlite3_value* field = value(column);
    const auto* data = static_cast<const char*>(sqlite3_value_blob(field));
    return data ? std::string(data, sqlite3_value_bytes(field)) : std::string();
  }

  // Reads the remaining rows into memory. An open cursor would pin the session to an old snapshot,
  // from which it could not write once another session has.
  void copyRemainingRows() {
    const size_t columns = columnCount();
    m_copiedRowEnd = m_state == State::OnRow ? columns : 0;
    try {
      do {
        for (size_t column = 0; column < columns; ++column) copyField(static_cast<int>(column));
      } while (step());
    } catch (...) {
      stopStreaming();
      m_copyFailure = std::current_exception();
    }
  }

 private:
  enum class State : uint8_t { BeforeFirstRow, OnRow, Copied };

  sqlite3_stmt* handle() const { return m_statement.get(); }

  void bind(int position, const SqlValue& parameter) {
    const auto bindText = [&](const std::string& text) {
      return sqlite3_bind_text64(handle(), position, text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    };
    const int status = std::visit(
        Overloaded{[](std::monostate) { return SQLITE_MISUSE; },
                   [&](int64_t whole) { return sqlite3_bind_int64(handle(), position, whole); },
                   [&](const std::string& text) { return bindText(text); },
                   [&](const NumberList& list) { return bindText(joinNumbers(list, '[', ']')); },
                   [&](const Clob& clob) {
                     return sqlite3_bind_blob64(handle(), position, clob.bytes.data(),
                                                clob.bytes.size(), SQLITE_TRANSIENT);
                   }},
        parameter);
    if (status != SQLITE_OK) throw SAException(sqlite3_errstr(status));
  }

  bool step() {
    const int status = sqlite3_step(handle());
    if (status == SQLITE_ROW) return true;
    stopStreaming();
    if (status != SQLITE_DONE) throw m_session.lastError();
    return false;
  }

  void stopStreaming() noexcept {
    sqlite3_reset(handle());
    m_state = State::Copied;
    if (m_session.streaming == this) m_session.streaming = nullptr;
  }

  // A write that returns rows takes effect only when the last one has been read.
  void finishWrite() {
    copyRemainingRows();
    if (m_copyFailure) std::rethrow_exception(m_copyFailure);
  }

  // The copy is owned before the list grows, so that a list that cannot grow frees it.
  void copyField(int column) {
    Handle<sqlite3_value, sqlite3_value_free> copy(
        sqlite3_value_dup(sqlite3_column_value(handle(), column)));
    if (!copy) throw SAException(sqlite3_errstr(SQLITE_NOMEM));
    m_copied.push_back(std::move(copy));
  }

  bool nextCopiedRow() {
    if (m_copyFailure) std::rethrow_exception(m_copyFailure);
    if (m_copiedRowEnd == m_copied.size()) return false;
    m_copiedRowEnd += columnCount();
    return true;
  }

  sqlite3_value* value(int column) const {
    if (m_state == State::OnRow) return sqlite3_column_value(handle(), column);
    if (m_copyFailure) std::rethrow_exception(m_copyFailure);
    return m_copied[m_copiedRowEnd - columnCount() + column].get();
  }

  SqliteSession& m_session;
  Handle<sqlite3_stmt, sqlite3_finalize> m_statement;
  State m_state = State::Copied;
  int64_t m_rowsAffected = 0;
  std::vector<Handle<sqlite3_value, sqlite3_value_free>> m_copied;  // Row after row.
  size_t m_copiedRowEnd = 0;
  std::exception_ptr m_copyFailure;
};

SqliteSession::SqliteSession(const std::string& path, std::chrono::milliseconds timeOut,
                             FileCreation creation)
    : m_path(path), m_timeOut(timeOut) {
  // A host that turns on the shared cache for its own connections would have the pool's share one
  // cache, and refuse each other's tables in place of waiting for their turn.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE |
                    (creation == FileCreation::Allowed ? SQLITE_OPEN_CREATE : 0);
  sqlite3* opened = nullptr;
  const int status = sqlite3_open_v2(path.c_str(), &opened, flags, nullptr);
  m_db.reset(opened);
  if (status == SQLITE_CANTOPEN && creation == FileCreation::Refused && !exists(path)) {
    throw SAException(path + ": the database file has been removed or renamed since the start");
  }
  if (status != SQLITE_OK)
    throw SAException(path + ": " + sqlite3_errstr(status) + unwritable(path));
  sqlite3_busy_handler(handle(), waitForWriter, this);
  try {
    useWriteAheadLog();
  } catch (const SAException& error) {
    throw SAException(path + ": " + error.what() + unwritable(path));
  }
  run("pragma synchronous = full");
  run("pragma foreign_keys = on");
  run("pragma case_sensitive_like = on");
  run("pragma journal_size_limit = " + std::to_string(kWriteAheadLogLimit));
}

std::string SqliteSession::readFence(const std::string& fence) {
  if (fence != m_fence || !m_readFence) {
    m_readFence = prepare("select " + fence);
    m_fence = fence;
  }
  m_readFence->execute({});
  std::string found = m_readFence->fetch() ? m_readFence->bytes(0) : std::string();
  m_readFence->close();
  return found;
}

// SQLite leaves the write-ahead log of a file that has been removed or renamed at the old name,
// full, where a new file of that name would read it as its own. Copied into the file and emptied,
// what was committed stays with the file, wherever it has gone.
SqliteSession::~SqliteSession() {
  int moved = 0;
  if (sqlite3_file_control(handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
      moved) {
    sqlite3_wal_checkpoint_v2(handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }
}

std::unique_ptr<DriverStatement> SqliteSession::prepare(const std::string& sql) {
  return std::make_unique<SqliteStatement>(*this, sql);
}

void SqliteSession::beforeStatement() {
  if (streaming) streaming->copyRemainingRows();
  // A full disk can end the whole transaction. What follows it must not commit piecemeal.
  if (m_inTransaction && sqlite3_get_autocommit(handle())) {
    throw SAException("the database has rolled the transaction back");
  }
}

// The built-in handler backs off to a tenth of a second, which lets a busy writer starve the rest.
// A write of this process may hold the lock as long as its work takes; only another program's, or
// one of a process that is gone, makes the wait give up.
int SqliteSession::waitForWriter(void* session, int attempt) {
  auto& self = *static_cast<SqliteSession*>(session);
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) {
    self.m_giveUpAt = now + self.m_timeOut;
    self.m_waitingOnOwnWriter = false;
  }
  if (now >= self.m_giveUpAt && !OwnWriteTurn::waitsOn(self.m_waitingOnOwnWriter)) return 0;
  std::this_thread::sleep_for(std::chrono::microseconds(500));
  return 1;
}

void SqliteSession::useWriteAheadLog() {
  const auto mode = prepare("pragma journal_mode = wal");
  mode->execute({});
  if (!mode->fetch() || mode->bytes(0) != "wal") {
    throw SAException("the database is not a file that can have a write-ahead log");
  }
}

}  // namespace

std::unique_ptr<DriverSession> openSqlite(const std::string& path,
                                          std::chrono::milliseconds timeOut,
                                          FileCreation creation) {
  return std::make_unique<SqliteSession>(path, timeOut, creation);
}

}  // namespace Zovoru
