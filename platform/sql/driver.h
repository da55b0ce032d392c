// The seam between the SQL client and a database. Everything throws SAException when it fails.
// A session and its statements are used by one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/export.h"
#include "platform/sql/sql_text.h"

namespace Zovoru {

class DriverSession;

// A prepared statement. Columns count from 0. A null reads as 0 or as the empty text.
class DriverStatement {
 public:
  virtual ~DriverStatement() = default;

  // That prepared it.
  virtual const DriverSession& session() const = 0;

  // Inside a transaction, a failure undoes this statement only. The rows are those of this moment,
  // whatever the session runs while they are fetched.
  virtual void execute(std::span<const SqlValue> values) = 0;
  virtual bool fetch() = 0;
  // Drops the rows that were not fetched.
  virtual void close() noexcept = 0;

  virtual int64_t rowsAffected() const = 0;
  virtual int columnCount() const = 0;
  virtual std::string_view columnName(int column) const = 0;
  virtual int64_t number(int column) const = 0;
  virtual std::string bytes(int column) const = 0;
};

// What the two databases spell differently. "{}" stands for a parameter's position, from 1.
struct Dialect {
  const char* parameter;
  // What stands for "in ?" and "not in ?" when the value is a list. The planner must read them as a
  // list of keys, so that it looks each one up in an index however large it thinks the table.
  const char* inList;
  const char* notInList;
  const char* textType;
  const char* clobType;
  const char* rowIdColumn;
  const char* tableOptions;
  // A table constraint that keeps a text column unique however long its values are.
  const char* uniqueText;
  // Brings what an earlier version created up to date. It runs whole, after the schema.
  const char* schemaUpgrade;
  // A value that reads the claim row of the service that holds the database, and that changes when
  // another service writes its own there or the table is made anew.
  const char* claimFence;
  // Whether the session copies rows of numbers and texts faster than statements insert them.
  bool copiesRows = false;
};

class DriverSession {
 public:
  virtual ~DriverSession() = default;

  virtual const Dialect& dialect() const = 0;
  virtual bool isAlive() const = 0;
  virtual std::unique_ptr<DriverStatement> prepare(const std::string& sql) = 0;
  // The value in force of a setting of the connection, such as "keepalives_idle", or the empty text
  // for one that it does not have and for a password.
  virtual std::string parameter(std::string_view /*keyword*/) const { return {}; }

  // Waits until no other session has a transaction that writes open: as long as one of this process
  // has it, and the session's time-out for any other (OwnWriteTurn). With a fence, a scalar query,
  // gives its value as it stands once the turn is the session's, read in the same round trip; the
  // empty text without.
  virtual std::string begin(const std::string& fence) = 0;
  // Begins a transaction that only reads. All its statements see the database as it stood at the
  // first of them, whatever other sessions commit meanwhile, and it keeps no writer waiting.
  virtual void beginReading() = 0;
  // Throws CommitOutcomeUnknown when the database may have committed although the commit failed:
  // its answer is lost with the connection, or the file failed while the commit was being written.
  // Any other failure leaves nothing committed.
  virtual void commit() = 0;
  // Settles whether the last transaction that began with begin() has committed, after its commit
  // threw CommitOutcomeUnknown, and returns the session to go on with: a new one, or null for this
  // one. Waits until the database has ended that transaction, as long as a writer waits for
  // another, and waits at most `wait` for the database to answer. Throws SAException when the
  // database cannot be asked now, where asking again later may settle it, and CommitOutcomeUnknown
  // when it will never be known.
  virtual std::unique_ptr<DriverSession> settleLastCommit(bool& committed,
                                                          std::chrono::milliseconds wait) = 0;
  virtual void rollback() = 0;
  // Runs a statement that sets, releases or returns to a savepoint.
  virtual void controlSavepoint(const std::string& sql) = 0;
  // While shared, a statement inside a transaction may leave the transaction unusable when it
  // fails, until the caller returns to a savepoint of its own that came before it. A database that
  // pays for each statement's own savepoint then saves that.
  virtual void shareSavepoint(bool shared) noexcept = 0;
  // Where the dialect copies rows: inserts rows of numbers and texts, as many values as there are
  // columns, as one statement that shares a savepoint.
  virtual void copyRows(const std::string& table, const std::vector<std::string>& columns,
                        std::span<const SqlValue> values) = 0;
};

}  // namespace Zovoru
