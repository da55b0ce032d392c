#include "platform/sql/pool.h"

#include "platform/base/platform_call.h"
#include "platform/base/result.h"
#include "platform/base/settings.h"
#include "platform/base/trace.h"
#include "platform/sql/internal/claim.h"
#include "platform/sql/internal/drivers.h"
#include "platform/sql/internal/schema.h"
#include "platform/sql/internal/write_queue.h"

namespace Zovoru {
namespace {

// The pool that a forked child inherits, never closed. Reachable from here, so that the child's
// exit reports no leak.
std::shared_ptr<SAConnectionPool>* g_parentsPool = nullptr;

}  // namespace

SAConnectionPool::SAConnectionPool(std::string database, int32_t size,
                                   std::chrono::milliseconds writerTimeOut,
                                   std::shared_ptr<DatabaseClaim> claim)
    : m_database(std::move(database)),
      m_writerTimeOut(writerTimeOut),
      m_claim(std::move(claim)),
      m_free(std::max(size, 1)) {}

std::unique_ptr<SAConnection> SAConnectionPool::take(std::chrono::milliseconds timeOut) {
  Place place = Place::Shared;
  return take(timeOut, false, place);
}

void SAConnectionPool::giveBack(std::unique_ptr<SAConnection> connection) noexcept {
  giveBack(std::move(connection), Place::Shared);
}

std::unique_ptr<SAConnection> SAConnectionPool::take(std::chrono::milliseconds timeOut, bool writer,
                                                     Place& place) {
  std::unique_lock lock(m_mutex);
  const auto available = [&] { return !m_free.empty() || (writer && m_writersPlace); };
  if (!m_givenBack.wait_for(lock, timeOut, available)) return nullptr;
  std::unique_ptr<SAConnection> connection;
  if (!m_free.empty()) {
    place = Place::Shared;
    connection = std::move(m_free.back());
    m_free.pop_back();
  } else if (m_writersPlace) {
    place = Place::Writers;
    connection = std::move(*m_writersPlace);
    m_writersPlace.reset();
  }
  lock.unlock();

  if (connection && connection->isConnected()) return connection;
  connection.reset();
  try {
    return std::make_unique<SAConnection>(m_database, m_writerTimeOut, m_claim);
  } catch (...) {
    giveBack(nullptr, place);
    throw;
  }
}

void SAConnectionPool::giveBack(std::unique_ptr<SAConnection> connection, Place place) noexcept {
  // One that could not roll back may still hold the write lock.
  if (connection && !connection->isConnected()) connection.reset();
  const std::lock_guard lock(m_mutex);
  if (place == Place::Writers) {
    m_writersPlace.emplace(std::move(connection));
  } else {
    m_free.push_back(std::move(connection));
  }
  m_givenBack.notify_all();
}

FMAutoTransaction::FMAutoTransaction(std::shared_ptr<SAConnectionPool> pool,
                                     std::chrono::milliseconds timeOut)
    : m_pool(std::move(pool)),
      m_connection(m_pool ? m_pool->take(timeOut, holdsProcessWriteTurn(), m_place) : nullptr) {}

FMAutoTransaction::~FMAutoTransaction() {
  if (m_connection) m_pool->giveBack(std::move(m_connection), m_place);
}

CDBMaintain* CDBMaintain::instance() {
  static CDBMaintain maintainer;
  return &maintainer;
}

CDBMaintain::~CDBMaintain() { Close(); }

int32_t CDBMaintain::Init(int32_t connections) {
  MutexGuard guard(m_initMutex);
  m_pool.set(nullptr);
  const auto chosen = settings();
  try {
    // Once, so that a host that changes its working directory goes on with the same file.
    const std::string database = absoluteDatabase(chosen->database);
    // Before anything opens the database: a SQLite connection would use the write-ahead log at
    // the path, which may be another service's.
    auto claim = DatabaseClaim::take(database, chosen->poolTimeOut);
    auto pool =
        std::make_shared<SAConnectionPool>(database, connections, chosen->poolTimeOut, claim);
    const FMAutoTransaction first(pool, chosen->poolTimeOut);
    // The token goes in with the first write, so that a service that held the claim before this
    // one finds it at its next write, and then writes no more.
    CTransGuard start(*first.getConn());
    start.begin_tran();
    createSchema(*first.getConn());
    claim->establish(*first.getConn());
    start.commit_tran();
    m_pool.set(std::move(pool));
    return Result::Ok;
  } catch (const SAException& error) {
    traceError("CDBMaintain::Init, the database %s cannot be used: %s",
               nameOfDatabase(chosen->database), error.what());
    return Result::NoConnection;
  }
}

void CDBMaintain::Close() {
  MutexGuard guard(m_initMutex);
  if (PlatformServing::inherited() && !g_parentsPool) {
    g_parentsPool = std::make_unique<std::shared_ptr<SAConnectionPool>>(m_pool.get()).release();
  }
  m_pool.set(nullptr);
}

std::chrono::milliseconds CDBMaintain::getConnPoolTimeOut() const {
  return settings()->poolTimeOut;
}

int32_t CDBMaintain::getDBType() const {
  return settings()->oracleSqlForms ? kOracleDBType : kGenericDBType;
}

}  // namespace Zovoru
