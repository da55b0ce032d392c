// libpq with nothing but ownership added, for floors: statements prepared once, results in text
// form, each statement one round trip. It connects to the platform's database.
#pragma once

#include <libpq-fe.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/workload.h"
#include "platform/base/settings.h"

namespace Zovoru::bench {

class BarePostgres {
 public:
  struct Statement {
    std::string name;
    int parameters = 0;
  };

  // The row that a result stands on. Columns count from 0.
  struct Row {
    const PGresult* result;
    int row;

    int columns() const { return PQnfields(result); }
    int64_t number(int column) const {
      const std::string_view field = text(column);
      int64_t value = 0;
      std::from_chars(field.data(), field.data() + field.size(), value);
      return value;
    }
    std::string_view text(int column) const {
      return {PQgetvalue(result, row, column),
              static_cast<size_t>(PQgetlength(result, row, column))};
    }
    bool isText(int /*column*/) const { return true; }
  };

  BarePostgres() : m_db(PQconnectdb(settings()->database.c_str()), PQfinish) {
    require(PQstatus(m_db.get()) == CONNECTION_OK, "connect");
  }

  // Any number of statements without parameters, in one round trip.
  void execute(const std::string& sql) const { succeed(PQexec(m_db.get(), sql.c_str())); }

  // "?" stands for a parameter, as on SQLite.
  Statement prepare(const std::string& sql) {
    Statement statement{"floor" + std::to_string(++m_statements)};
    std::string numbered;
    for (const char c : sql) {
      numbered += c == '?' ? "$" + std::to_string(++statement.parameters) : std::string(1, c);
    }
    succeed(PQprepare(m_db.get(), statement.name.c_str(), numbered.c_str(), 0, nullptr));
    return statement;
  }

  template <class OnRow, class... Values>
  void forEachRow(const Statement& statement, OnRow onRow, const Values&... values) const {
    const std::vector<std::string> texts{spell(values)...};
    std::vector<const char*> pointers;
    for (const std::string& text : texts) pointers.push_back(text.c_str());
    forEachRowOf(statement, pointers, onRow);
  }

  // With the values in text form, as many as the statement has parameters.
  template <class OnRow>
  void forEachRowOf(const Statement& statement, const std::vector<const char*>& values,
                    OnRow onRow) const {
    const Result result =
        succeed(PQexecPrepared(m_db.get(), statement.name.c_str(), static_cast<int>(values.size()),
                               values.data(), nullptr, nullptr, 0));
    const int rows = PQntuples(result.get());
    for (int row = 0; row < rows; ++row) onRow(Row{result.get(), row});
  }

  template <class... Values>
  void run(const Statement& statement, const Values&... values) const {
    forEachRow(
        statement, [](Row) {}, values...);
  }

 private:
  using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

  static std::string spell(int64_t value) { return std::to_string(value); }
  static std::string spell(std::string_view value) { return std::string(value); }

  Result succeed(PGresult* given) const {
    Result result(given, PQclear);
    const ExecStatusType status = PQresultStatus(given);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      throw std::runtime_error(PQerrorMessage(m_db.get()));
    }
    return result;
  }

  std::unique_ptr<PGconn, decltype(&PQfinish)> m_db;
  int m_statements = 0;
};

}  // namespace Zovoru::bench
