#include "platform/sql/connection.h"

#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/sql/exception.h"
#include "platform/sql/held_tables.h"
#include "platform/sql/internal/claim.h"
#include "platform/sql/internal/drivers.h"

namespace Zovoru {
namespace {

// Well above the number of fixed statements. Only generated texts can fill the cache.
constexpr size_t kMaxIdleStatements = 256;

}  // namespace

SAConnection::SAConnection(const std::string& database, std::chrono::milliseconds timeOut,
                           std::shared_ptr<DatabaseClaim> claim)
    : m_claim(std::move(claim)),
      m_session(openSession(database, timeOut,
                            m_claim ? FileCreation::Refused : FileCreation::Allowed)) {}

SAConnection::~SAConnection() = default;

void SAConnection::beforeStatement(std::string_view sql) {
  if (!m_claim || (m_transactionDepth > 0 && m_writing)) return;
  const size_t start = sql.find_first_not_of(" \t\r\n(");
  const bool reads =
      start != std::string_view::npos &&
      makeUpper(sql.substr(start, std::min<size_t>(7, sql.size() - start))) == "SELECT ";
  if (!reads) m_claim->requireHeld();
}

std::unique_ptr<DriverStatement> SAConnection::borrowStatement(const std::string& sql) {
  auto idle = m_idleStatements.extract(sql);
  return idle ? std::move(idle.mapped()) : m_session->prepare(sql);
}

void SAConnection::returnStatement(const std::string& sql,
                                   std::unique_ptr<DriverStatement> statement) noexcept {
  statement->close();
  if (m_idleStatements.size() >= kMaxIdleStatements) m_idleStatements.clear();
  try {
    m_idleStatements.try_emplace(sql, std::move(statement));
  } catch (const std::bad_alloc&) {
    m_idleStatements.clear();
  }
}

void SAConnection::begin() {
  observeStatement("begin");
  if (m_transactionDepth == 0) {
    if (m_claim) m_claim->requireHeld();
    m_session->begin();
    m_writing = true;
  } else {
    m_session->controlSavepoint("savepoint part");
  }
  ++m_transactionDepth;
}

void SAConnection::beginReading() {
  observeStatement("begin reading");
  if (m_transactionDepth == 0) {
    m_session->beginReading();
    m_writing = false;
  } else {
    m_session->controlSavepoint("savepoint part");
  }
  ++m_transactionDepth;
}

void SAConnection::commit() {
  observeStatement("commit");
  if (m_broken) throw SAException("a part of the transaction could not be undone");
  if (m_transactionDepth > 1) {
    m_session->controlSavepoint("release part");
  } else {
    try {
      m_session->commit();
    } catch (const CommitOutcomeUnknown& lost) {
      settleLostCommit(lost);
    }
  }
  --m_transactionDepth;
}

// Callers keep in memory what they have stored, so an answer that is lost must not pass for a
// failure while the database has committed.
void SAConnection::settleLostCommit(const CommitOutcomeUnknown& lost) {
  traceError("SAConnection::commit, the answer to the commit is lost: %s", lost.what());
  if (!m_writing) throw lost;
  bool committed = false;
  try {
    observeStatement("ask whether it has committed");
    committed = m_session->lastCommitTookEffect();
  } catch (const SAException& error) {
    traceError("SAConnection::commit, whether it has committed is unknown: %s", error.what());
    m_broken = true;
    HeldTables::noteUnknownOutcome();
    throw lost;
  }
  if (!committed) throw SAException("the transaction has not committed");
  traceWarning("SAConnection::commit, the transaction has committed");
}

void SAConnection::rollback() noexcept {
  try {
    if (--m_transactionDepth == 0) {
      m_session->rollback();
    } else {
      m_session->controlSavepoint("rollback to part");
      m_session->controlSavepoint("release part");
    }
  } catch (const std::exception& error) {
    traceError("SAConnection::rollback, giving the connection up: %s", error.what());
    m_broken = true;
  }
}

CTransGuard::~CTransGuard() {
  if (m_open) m_connection.rollback();
}

void CTransGuard::begin_tran() {
  if (m_open) throw SAException("the transaction has begun already");
  m_connection.begin();
  m_open = true;
}

void CTransGuard::begin_reading() {
  if (m_open) throw SAException("the transaction has begun already");
  m_connection.beginReading();
  m_open = true;
}

void CTransGuard::commit_tran() {
  if (!m_open) throw SAException("there is no transaction to commit");
  m_connection.commit();
  m_open = false;
}

}  // namespace Zovoru
