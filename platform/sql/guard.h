// How every database operation begins and ends: it passes its source file's limiter, borrows a
// connection, and turns whatever the database throws into a result code.
//
// The pool is small. Take locks before the connection, and never ask for a second connection while
// holding one.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string_view>

#include "platform/base/export.h"
#include "platform/base/function_ref.h"
#include "platform/base/result.h"
#include "platform/sql/command.h"

namespace Zovoru {

// What an operation traces and returns when it gets no connection.
struct ConnectionGuard {
  const char* name;
  const char* poolFailure;
  const char* exception;
  int32_t code = Result::NoConnection;

  constexpr ConnectionGuard giving(int32_t otherCode) const {
    return {name, poolFailure, exception, otherCode};
  }
};

inline constexpr ConnectionGuard FMDB_GET_DB_CONNECTION_AND_GUARD{
    "FMDB_GET_DB_CONNECTION_AND_GUARD",
    "FMDB_GET_DB_CONNECTION_AND_GUARD init database connection fail !",
    "Get database throw SAException!"};

inline constexpr ConnectionGuard FMDB_CONNECTION_GUARD{
    "FMDB_CONNECTION_GUARD", "FMDB_CONNECTION_GUARD Get database connection fail!",
    "Get database connection throw SAException!"};

// Passed by reference, so that handing an operation its work allocates nothing.
using DatabaseWork = FunctionRef<int32_t(SAConnection&)>;

// Returns the work's result. An SAException from the work is reported under the operation's name
// and gives `failure`. Other exceptions pass through.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t
withConnection(const ConnectionGuard& guard, std::string_view operation, int32_t failure,
               const DatabaseWork& work, std::source_location at = std::source_location::current());

[[nodiscard]] inline int32_t withConnection(
    std::string_view operation, int32_t failure, const DatabaseWork& work,
    std::source_location at = std::source_location::current()) {
  return withConnection(FMDB_GET_DB_CONNECTION_AND_GUARD, operation, failure, work, at);
}

// Runs the work in a transaction, which commits when the work returns Ok or Partial and rolls back
// otherwise. An SAException passes through.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t inTransaction(SAConnection& db, const DatabaseWork& work);

// Runs the work in a transaction that only reads (CTransGuard::begin_reading), so that what it
// reads in several statements is of one moment. An SAException passes through.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t inSnapshot(SAConnection& db, const DatabaseWork& work);

// withConnection for work that writes in a transaction. It first waits for this process's turn to
// write, holding no connection meanwhile, so that writers that queue leave the pool to readers.
// The turn is held until the work's transaction has ended. When the wait gives up, behind a writer
// that is stuck, or on a thread that holds the turn already and would wait for itself, the
// operation gives `failure`.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t withWritingConnection(
    const ConnectionGuard& guard, std::string_view operation, int32_t failure,
    const DatabaseWork& work, std::source_location at = std::source_location::current());

[[nodiscard]] inline int32_t withWritingConnection(
    std::string_view operation, int32_t failure, const DatabaseWork& work,
    std::source_location at = std::source_location::current()) {
  return withWritingConnection(FMDB_GET_DB_CONNECTION_AND_GUARD, operation, failure, work, at);
}

// withWritingConnection and inTransaction in one.
[[nodiscard]] inline int32_t withTransaction(
    std::string_view operation, int32_t failure, const DatabaseWork& work,
    std::source_location at = std::source_location::current()) {
  return withWritingConnection(
      operation, failure, [&](SAConnection& db) { return inTransaction(db, work); }, at);
}

// The same, for a caller that holds in memory what it stores. `outcomeUnknown` says whether the
// failure is a commit whose outcome nobody could tell (CommitOutcomeUnknown): the change may then
// be stored, and the caller reads again what it holds.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t
withTransaction(std::string_view operation, int32_t failure, const DatabaseWork& work,
                bool& outcomeUnknown, std::source_location at = std::source_location::current());

// selectNumber on a connection of its own. After a failure the number is as it was.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t
queryNumber(std::string_view operation, const SqlText& query, int32_t& number,
            std::source_location at = std::source_location::current());

// For a step on a connection that the caller holds: returns the step's result, or reports its
// SAException under the operation's name and gives `failure`. Memory that runs out in the step
// gives OutOfMemory.
[[nodiscard]] ZOVORU_PLATFORM_API int32_t reportingErrors(std::string_view operation,
                                                          int32_t failure,
                                                          FunctionRef<int32_t()> step);

}  // namespace Zovoru
