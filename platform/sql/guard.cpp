/*
 * Runs a caller's database work on a pooled connection and turns what it throws into result codes.
 * Both withConnection() and withWritingConnection() go through connecting(), which checks the
 * platform call, passes the limiter, finds the pool, waits for the write turn if the work writes,
 * borrows a connection, and only then runs the work under reportingErrors(). inTransaction() and
 * inSnapshot() work on a connection that the caller already has, and let exceptions rise to that
 * layer, so that the rollback comes before the result code.
 */
#include "platform/sql/guard.h"

#include <optional>

#include "platform/base/memory.h"
#include "platform/base/platform_call.h"
#include "platform/base/trace.h"
#include "platform/sql/internal/write_queue.h"
#include "platform/sql/pool.h"
#include "platform/sql/thread_limit.h"
#include "platform/sql/tools.h"

namespace Zovoru {
namespace {

enum class Writes : bool { No, Yes };

int32_t connecting(const ConnectionGuard& guard, std::string_view operation, int32_t failure,
                   const DatabaseWork& work, std::source_location at, Writes writes) {
  // Only startPlatform opens the pool: a call before it or after the stop opens nothing.
  const PlatformCall call;
  if (!call) {
    traceError("%s, %s", std::string(operation).c_str(), call.why());
    return call.refusal();
  }
  const CFMThreadLimitSingle limit(at.file_name(), at.line());
  CDBMaintain& database = *CDBMaintain::instance();
  auto pool = database.GetDBPool();
  if (!pool) {
    traceError("%s", guard.poolFailure);
    return guard.code;
  }

  // Declared before the loan and so destroyed after it: the loan ends before the next writer of
  // this process can have the turn. A begin() inside the work asks with Nested::Joins, and so
  // shares this turn.
  std::optional<ProcessWriteTurn> turn;
  if (writes == Writes::Yes) {
    try {
      turn.emplace(database.getConnPoolTimeOut(), ProcessWriteTurn::Nested::Refused);
    } catch (const SAException& error) {
      CFMDBTools::showDBErrMsg(error, operation);
      return failure;
    }
  }
  std::optional<FMAutoTransaction> loan;
  try {
    loan.emplace(std::move(pool), database.getConnPoolTimeOut());
  } catch (const SAException& error) {
    traceError("%s", guard.exception);
    CFMDBTools::showDBErrMsg(error, guard.name);
    return guard.code;
  }
  SAPooledConnection* connection = loan->getConn();
  if (!connection || !connection->isConnected()) {
    traceError("Get database connection fail!");
    return guard.code;
  }
  return reportingErrors(operation, failure, [&] { return work(*connection); });
}

}  // namespace

// The limiter, the pool and the turn allocate too, before the work's own answer for memory.
int32_t withConnection(const ConnectionGuard& guard, std::string_view operation, int32_t failure,
                       const DatabaseWork& work, std::source_location at) {
  return answeringOutOfMemory(
      operation, [&] { return connecting(guard, operation, failure, work, at, Writes::No); });
}

int32_t withWritingConnection(const ConnectionGuard& guard, std::string_view operation,
                              int32_t failure, const DatabaseWork& work, std::source_location at) {
  return answeringOutOfMemory(
      operation, [&] { return connecting(guard, operation, failure, work, at, Writes::Yes); });
}

int32_t inTransaction(SAConnection& db, const DatabaseWork& work) {
  CTransGuard transaction(db);
  transaction.begin_tran();
  const int32_t result = work(db);
  // With any other result, or when the work or the commit throws, the guard is still open and its
  // destructor rolls back.
  if (Result::isOkOrPartial(result)) transaction.commit_tran();
  return result;
}

int32_t withTransaction(std::string_view operation, int32_t failure, const DatabaseWork& work,
                        bool& outcomeUnknown, std::source_location at) {
  // Cleared first, so that a failure before the work, such as a refused turn, leaves no old true
  // behind.
  outcomeUnknown = false;
  const auto committing = [&](SAConnection& db) {
    try {
      return inTransaction(db, work);
    } catch (const CommitOutcomeUnknown&) {
      // Noted here because reportingErrors() catches this as an SAException like the others and
      // answers only `failure`.
      outcomeUnknown = true;
      throw;
    }
  };
  return withWritingConnection(operation, failure, committing, at);
}

int32_t inSnapshot(SAConnection& db, const DatabaseWork& work) {
  CTransGuard transaction(db);
  transaction.begin_reading();
  const int32_t result = work(db);
  // Unlike inTransaction(), ends with a commit whatever the result: a failure code from the work
  // rolls nothing back, an exception does.
  transaction.commit_tran();
  return result;
}

int32_t queryNumber(std::string_view operation, const SqlText& query, int32_t& number,
                    std::source_location at) {
  const auto select = [&](SAConnection& db) {
    // When the select throws, the assignment is never reached, which keeps the caller's number.
    number = selectNumber(db, query);
    return Result::Ok;
  };
  return withConnection(operation, Result::SelectFailed, select, at);
}

int32_t reportingErrors(std::string_view operation, int32_t failure, FunctionRef<int32_t()> step) {
  try {
    return step();
  } catch (const SAException& error) {
    CFMDBTools::showDBErrMsg(error, operation);
    return failure;
  } catch (const std::bad_alloc&) {
    // The transaction is undone like that of a failed statement.
    traceOutOfMemory(operation);
    return Result::OutOfMemory;
  }
}

}  // namespace Zovoru
