// The sqlite3 API with nothing but ownership added, for floors. It opens the platform's file with
// the platform's settings. Its shape is that of BarePostgres, so that a floor can be written once.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bench/workload.h"
#include "platform/base/settings.h"

namespace Zovoru::bench {

class BareSqlite {
 public:
  using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

  // The row that the statement stands on. Columns count from 0.
  struct Row {
    sqlite3_stmt* statement;

    int columns() const { return sqlite3_column_count(statement); }
    int64_t number(int column) const { return sqlite3_column_int64(statement, column); }
    std::string_view text(int column) const {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return {bytes, static_cast<size_t>(sqlite3_column_bytes(statement, column))};
    }
    bool isText(int column) const { return sqlite3_column_type(statement, column) == SQLITE_TEXT; }
  };

  BareSqlite() {
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    sqlite3* db = nullptr;
    const int status = sqlite3_open_v2(settings()->database.c_str(), &db, kFlags, nullptr);
    m_db.reset(db);
    require(status == SQLITE_OK, "open");
    execute("pragma synchronous = full");
    execute("pragma journal_size_limit = 16777216");
  }

  void execute(const std::string& sql) const {
    succeed(sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, nullptr));
  }

  // "?" stands for a parameter.
  Statement prepare(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    succeed(sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &statement, nullptr));
    return {statement, sqlite3_finalize};
  }

  // Binds the values, runs the statement to its end, calling `onRow` for each row, and resets it.
  // A text value must outlive the call.
  template <class OnRow, class... Values>
  void forEachRow(const Statement& statement, OnRow onRow, const Values&... values) const {
    int position = 0;
    (bind(statement, ++position, values), ...);
    while (sqlite3_step(statement.get()) == SQLITE_ROW) onRow(Row{statement.get()});
    succeed(sqlite3_reset(statement.get()));
  }

  template <class... Values>
  void run(const Statement& statement, const Values&... values) const {
    forEachRow(
        statement, [](Row) {}, values...);
  }

  // For a statement that is run with no values, after its values are bound one by one.
  static void bind(const Statement& statement, int position, int64_t value) {
    sqlite3_bind_int64(statement.get(), position, value);
  }
  static void bind(const Statement& statement, int position, std::string_view value) {
    sqlite3_bind_text(statement.get(), position, value.data(), static_cast<int>(value.size()),
                      SQLITE_STATIC);
  }

 private:
  void succeed(int status) const {
    if (status != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(m_db.get()));
  }

  std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> m_db{nullptr, sqlite3_close_v2};
};

}  // namespace Zovoru::bench
