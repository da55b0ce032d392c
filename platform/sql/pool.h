// The process's pool of database connections, its owner, and the loan of one connection.
// All are safe from any thread. Most code reaches them through withConnection() in guard.h.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/export.h"
#include "platform/base/replaceable.h"
#include "platform/sql/command.h"

namespace Zovoru {

inline constexpr int32_t kPoolSize = 5;

// Opens connections as they are needed, and replaces those that have broken. One place beyond the
// size is kept for the writer that holds the process's turn to write, so that the writer that all
// others wait for never waits for a connection that one of them holds.
class ZOVORU_PLATFORM_API SAConnectionPool {
 public:
  // The connections write only while the claim is held.
  SAConnectionPool(std::string database, int32_t size, std::chrono::milliseconds writerTimeOut,
                   std::shared_ptr<DatabaseClaim> claim);

  // Null when none became free in time. Throws SAException when the database cannot be opened.
  std::unique_ptr<SAConnection> take(std::chrono::milliseconds timeOut);
  void giveBack(std::unique_ptr<SAConnection> connection) noexcept;

 private:
  friend class FMAutoTransaction;
  enum class Place : bool { Shared, Writers };

  // A writer that holds the turn may have the writer's place.
  std::unique_ptr<SAConnection> take(std::chrono::milliseconds timeOut, bool writer, Place& place);
  void giveBack(std::unique_ptr<SAConnection> connection, Place place) noexcept;

  const std::string m_database;
  const std::chrono::milliseconds m_writerTimeOut;
  const std::shared_ptr<DatabaseClaim> m_claim;
  std::mutex m_mutex;
  std::condition_variable m_givenBack;
  // The places not on loan, each with an open connection or none. Guarded by m_mutex.
  std::vector<std::unique_ptr<SAConnection>> m_free;
  // The writer's place, when it is not on loan. Guarded by m_mutex.
  std::optional<std::unique_ptr<SAConnection>> m_writersPlace{std::in_place};
};

using SAPooledConnection = SAConnection;

// Borrows a connection for its scope. It opens no transaction: that is CTransGuard's job.
class ZOVORU_PLATFORM_API FMAutoTransaction {
 public:
  FMAutoTransaction(std::shared_ptr<SAConnectionPool> pool, std::chrono::milliseconds timeOut);
  ~FMAutoTransaction();
  FMAutoTransaction(const FMAutoTransaction&) = delete;
  FMAutoTransaction& operator=(const FMAutoTransaction&) = delete;

  // Null when none was had.
  SAPooledConnection* getConn() const { return m_connection.get(); }

 private:
  std::shared_ptr<SAConnectionPool> m_pool;
  SAConnectionPool::Place m_place = SAConnectionPool::Place::Shared;
  std::unique_ptr<SAPooledConnection> m_connection;
};

class ZOVORU_PLATFORM_API CDBMaintain {
 public:
  CDBMaintain(const CDBMaintain&) = delete;
  CDBMaintain& operator=(const CDBMaintain&) = delete;

  static constexpr int32_t kGenericDBType = 1;
  static constexpr int32_t kOracleDBType = 2;

  static CDBMaintain* instance();

  // Claims the database of the settings for this process, opens it and creates the tables that it
  // lacks, in place of any pool before it. After a failure there is no pool. While another process
  // holds the claim, it waits a moment and gives NoConnection.
  [[nodiscard]] int32_t Init(int32_t connections);
  // Connections that are on loan close when they come back. The claim ends with the last of them.
  // In a child forked after the start, the pool is left open for good: its connections and claim
  // are the parent's, and closing them would end the parent's sessions and release its claim.
  void Close();

  // Null before Init.
  std::shared_ptr<SAConnectionPool> GetDBPool() const { return m_pool.get(); }
  std::chrono::milliseconds getConnPoolTimeOut() const;
  int32_t getDBType() const;

  // Write and read a {clob} column, byte for byte.
  static void SetClobField(SqlValue& parameter, std::string text) {
    parameter = Clob{std::move(text)};
  }
  static std::string GetClobField(const SAField& field) { return field.asString(); }

 private:
  CDBMaintain() = default;
  ~CDBMaintain();

  ACE_Thread_Mutex m_initMutex;  // Serialises Init and Close.
  Replaceable<SAConnectionPool> m_pool;
};

}  // namespace Zovoru
