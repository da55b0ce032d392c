// The sqlite3 API with nothing but ownership added, for floors. It opens the platform's file with
// the platform's settings.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "bench/workload.h"
#include "platform/base/settings.h"

namespace Zovoru::bench {

class BareSqlite {
 public:
  using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

  BareSqlite() {
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int status = sqlite3_open_v2(settings()->database.c_str(), &db, kFlags, nullptr);
    m_db.reset(db);
    require(status == SQLITE_OK, "open");
    execute("pragma synchronous = full");
  }

  void execute(const std::string& sql) const {
    succeed(sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, nullptr));
  }

  Statement prepare(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    succeed(sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &statement, nullptr));
    return {statement, sqlite3_finalize};
  }

  // Runs the statement to its end, calling `onRow` with it for each row, and resets it.
  template <class OnRow>
  void forEachRow(const Statement& statement, OnRow onRow) const {
    while (sqlite3_step(statement.get()) == SQLITE_ROW) onRow(statement.get());
    succeed(sqlite3_reset(statement.get()));
  }

  void run(const Statement& statement) const {
    forEachRow(statement, [](sqlite3_stmt*) {});
  }

 private:
  void succeed(int status) const {
    if (status != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(m_db.get()));
  }

  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> m_db{nullptr, sqlite3_close_v2};
};

}  // namespace Zovoru::bench
