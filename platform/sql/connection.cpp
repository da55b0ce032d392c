#include "platform/sql/connection.h"

#include <thread>

#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/sql/exception.h"
#include "platform/sql/held_tables.h"
#include "platform/sql/internal/claim.h"
#include "platform/sql/internal/drivers.h"
#include "platform/sql/internal/write_queue.h"

namespace Zovoru {
namespace {

// Well above the number of fixed statements. Only generated texts can fill the cache.
constexpr size_t kMaxIdleStatements = 256;

// Between the questions whether a commit whose answer was lost has taken effect.
constexpr std::chrono::milliseconds kFirstPause{50};
constexpr std::chrono::milliseconds kLongestPause{1000};

}  // namespace

SAConnection::SAConnection(const std::string& database, std::chrono::milliseconds timeOut,
                           std::shared_ptr<DatabaseClaim> claim)
    : m_timeOut(timeOut),
      m_claim(std::move(claim)),
      m_session(openSession(database, timeOut,
                            m_claim ? FileCreation::Refused : FileCreation::Allowed,
                            m_claim ? m_claim->schema() : std::string())) {}

SAConnection::~SAConnection() = default;

namespace {

bool onlyReads(std::string_view sql) {
  const size_t start = sql.find_first_not_of(" \t\r\n(");
  return start != std::string_view::npos &&
         makeUpper(sql.substr(start, std::min<size_t>(7, sql.size() - start))) == "SELECT ";
}

}  // namespace

void SAConnection::beforeStatement(std::string_view sql) {
  if (!m_claim || (m_transactionDepth > 0 && m_writing)) return;
  if (onlyReads(sql)) return;
  m_claim->requireHeld();
  // A statement that commits by itself takes no turn to write, so its fence is read just before it.
  if (m_claim->fence().empty()) return;
  const std::string read = "select " + m_claim->fence();
  auto fence = borrowStatement(read);
  fence->execute({});
  const std::string found = fence->fetch() ? fence->bytes(0) : std::string();
  returnStatement(read, std::move(fence));
  m_claim->confirm(found);
}

// What fails once the session's transaction may have begun ends it, so that the next begin finds
// none open.
void SAConnection::beginFenced() {
  try {
    static const std::string kNone;
    const std::string& fence = m_claim ? m_claim->fence() : kNone;
    const std::string found = m_session->begin(fence);
    if (!fence.empty()) m_claim->confirm(found);
  } catch (...) {
    try {
      m_session->rollback();
    } catch (const std::exception& error) {
      traceError("SAConnection::begin, giving the connection up: %s", error.what());
      m_broken = true;
    }
    throw;
  }
}

std::unique_ptr<ProcessWriteTurn> SAConnection::turnForStatement(std::string_view sql) const {
  if (m_transactionDepth > 0 || onlyReads(sql)) return nullptr;
  return std::make_unique<ProcessWriteTurn>(m_timeOut, ProcessWriteTurn::Nested::Joins);
}

std::unique_ptr<DriverStatement> SAConnection::borrowStatement(const std::string& sql) {
  auto idle = m_idleStatements.extract(sql);
  auto statement = idle ? std::move(idle.mapped()) : m_session->prepare(sql);
  ++m_statementsOnLoan;
  return statement;
}

void SAConnection::returnStatement(const std::string& sql,
                                   std::unique_ptr<DriverStatement> statement) noexcept {
  --m_statementsOnLoan;
  if (!m_formerSessions.empty() && &statement->session() != m_session.get()) {
    statement.reset();
    if (m_statementsOnLoan == 0) m_formerSessions.clear();
    return;
  }
  if (m_statementsOnLoan == 0) m_formerSessions.clear();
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
    auto turn = std::make_unique<ProcessWriteTurn>(m_timeOut, ProcessWriteTurn::Nested::Joins);
    if (m_claim) m_claim->requireHeld();
    beginFenced();
    m_processTurn = std::move(turn);
    m_writing = true;
    transactionOpens();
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
    transactionOpens();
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
  if (--m_transactionDepth == 0) transactionHasEnded();
}

void SAConnection::transactionHasEnded() noexcept {
  m_processTurn.reset();
  transactionEnds();
}

// Callers keep in memory what they have stored, so an answer that is lost must not pass for a
// failure while the database has committed. The database may be restarting, or out of room for a
// moment: it is asked again, each time as a new connection would be had, until it answers or the
// time that a caller waits for a connection has passed.
void SAConnection::settleLostCommit(const CommitOutcomeUnknown& lost) {
  traceError("SAConnection::commit, the answer to the commit is lost: %s", lost.what());
  if (!m_writing) throw lost;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUpAt = Clock::now() + m_timeOut;
  std::chrono::milliseconds pause = kFirstPause;
  bool committed = false;
  while (true) {
    try {
      observeStatement("ask whether it has committed");
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUpAt - Clock::now());
      if (auto next = m_session->settleLastCommit(committed, std::max(left, kFirstPause))) {
        goOnWith(std::move(next));
      }
      break;
    } catch (const CommitOutcomeUnknown& error) {
      traceError("SAConnection::commit, whether it has committed is unknown: %s", error.what());
      m_broken = true;
      HeldTables::noteUnknownOutcome();
      throw lost;
    } catch (const SAException& error) {
      if (Clock::now() >= giveUpAt) {
        traceError("SAConnection::commit, whether it has committed is unknown: %s", error.what());
        m_broken = true;
        HeldTables::noteUnknownOutcome();
        throw lost;
      }
      traceWarning("SAConnection::commit, the database cannot tell yet: %s; asking again",
                   error.what());
    }
    std::this_thread::sleep_until(std::min(Clock::now() + pause, giveUpAt));
    pause = std::min(pause * 2, kLongestPause);
  }
  if (!committed) throw SAException("the transaction has not committed");
  traceWarning("SAConnection::commit, the transaction has committed");
}

// The statements prepared on the session that is given up go with it. Those on loan keep it until
// they come back.
void SAConnection::goOnWith(std::unique_ptr<DriverSession> session) noexcept {
  m_idleStatements.clear();
  std::unique_ptr<DriverSession> old = std::exchange(m_session, std::move(session));
  if (m_statementsOnLoan > 0) m_formerSessions.push_back(std::move(old));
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
  if (m_transactionDepth == 0) transactionHasEnded();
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
