// One connection to the database, with the statements that it has prepared, and the guard of a
// transaction on it. A connection is used by one thread at a time.
//
// Outside a transaction each statement commits. Inside one, a failed statement throws and undoes
// only itself. Transactions of different connections wait for each other.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/export.h"
#include "platform/sql/driver.h"
#include "platform/sql/exception.h"

namespace Zovoru {

// The database of a setting as traces may show it: a path, or a URL without user and password.
ZOVORU_PLATFORM_API std::string nameOfDatabase(const std::string& setting);

class DatabaseClaim;
class ProcessWriteTurn;

class ZOVORU_PLATFORM_API SAConnection {
 public:
  // Throws SAException when the database cannot be opened. With a claim, nothing writes unless it
  // is held, and a SQLite file is opened only if it exists.
  SAConnection(const std::string& database, std::chrono::milliseconds timeOut,
               std::shared_ptr<DatabaseClaim> claim = nullptr);
  ~SAConnection();
  SAConnection(const SAConnection&) = delete;
  SAConnection& operator=(const SAConnection&) = delete;

  bool isConnected() const { return !m_broken && m_session->isAlive(); }
  const Dialect& dialect() const { return m_session->dialect(); }
  // The value in force of a setting of the client library, as DriverSession::parameter.
  std::string parameter(std::string_view keyword) const { return m_session->parameter(keyword); }

 private:
  friend class CTransGuard;
  friend class SACommand;

  // A statement belongs to one command at a time, so two commands may have the same text.
  std::unique_ptr<DriverStatement> borrowStatement(const std::string& sql);
  void returnStatement(const std::string& sql, std::unique_ptr<DriverStatement> statement) noexcept;

  // Throws SAException when the statement may write and the claim is not held.
  void beforeStatement(std::string_view sql);
  // A statement that may write outside a transaction takes the process's turn to write for itself,
  // so that it meets no lock of this process's writers in the database. Null for one that needs
  // none.
  std::unique_ptr<ProcessWriteTurn> turnForStatement(std::string_view sql) const;
  void begin();
  // Begins the outermost transaction that writes, and ends it again unless the claim's fence reads
  // as it should.
  void beginFenced();
  void beginReading();
  // A lost answer throws CommitOutcomeUnknown only when the database cannot tell whether the
  // transaction has committed; otherwise the commit returns or throws as the outcome was.
  void commit();
  // Asks, within the connection's time-out, until the database tells the outcome of the commit
  // that threw `lost`, and goes on with a session that works. Returns when it has committed, and
  // throws SAException when it has not, or `lost` when that cannot be known.
  void settleLostCommit(const CommitOutcomeUnknown& lost);
  void goOnWith(std::unique_ptr<DriverSession> session) noexcept;
  void rollback() noexcept;
  void transactionHasEnded() noexcept;
  // Between these, the statements of a transaction share the savepoint of its innermost part.
  void shareSavepoint(bool shared) noexcept { m_session->shareSavepoint(shared); }
  void copyRows(const std::string& table, const std::vector<std::string>& columns,
                std::span<const SqlValue> values) {
    m_session->copyRows(table, columns, values);
  }

  const std::chrono::milliseconds m_timeOut;
  std::shared_ptr<DatabaseClaim> m_claim;
  std::unique_ptr<DriverSession> m_session;
  std::unordered_map<std::string, std::unique_ptr<DriverStatement>> m_idleStatements;
  int m_statementsOnLoan = 0;
  // Given up for a new one while statements of theirs were on loan.
  std::vector<std::unique_ptr<DriverSession>> m_formerSessions;
  int m_transactionDepth = 0;
  // The outermost transaction began as one that writes, after a check of the claim. One that only
  // reads checks the claim at each statement that writes.
  bool m_writing = false;
  bool m_broken = false;  // A rollback failed, so nothing more may commit.
  // The process's turn to write, held from the outermost begin() to the transaction's end unless
  // the operation took it before the connection.
  std::unique_ptr<ProcessWriteTurn> m_processTurn;
};

// Rolls back at the end of its scope unless committed. Inside another transaction it is a part that
// can be undone alone, and that becomes permanent only with the whole.
class ZOVORU_PLATFORM_API CTransGuard {
 public:
  explicit CTransGuard(SAConnection& connection) : m_connection(connection) {}
  ~CTransGuard();
  CTransGuard(const CTransGuard&) = delete;
  CTransGuard& operator=(const CTransGuard&) = delete;

  void begin_tran();
  // A transaction that only reads, and sees one moment of the database (DriverSession). Inside
  // another transaction it is a part of that one, and sees what that one sees.
  void begin_reading();
  // Throws SAException unless the work is committed.
  void commit_tran();

 private:
  SAConnection& m_connection;
  bool m_open = false;
};

}  // namespace Zovoru
