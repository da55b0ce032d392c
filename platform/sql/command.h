// A statement on a connection, which must outlive it. It behaves the same on SQLite and PostgreSQL,
// and every failure is an SAException. A text is prepared once per connection, however many
// commands run it.
//
//   SACommand select(db, "select name from t where owner = :owner and type = :type");
//   select.Execute(owner, type);
//   while (select.FetchNext()) names.push_back(select.Field(1).asString());
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/export.h"
#include "platform/sql/connection.h"
#include "platform/sql/exception.h"
#include "platform/sql/sql_text.h"

namespace Zovoru {

// A column of the current row. A null reads as 0 or as the empty text. A number that does not fit
// the type asked for throws.
class SAField {
 public:
  SAField(const DriverStatement& statement, int column) : m_row(statement), m_column(column) {}

  template <class Number>
  Number as() const {
    const int64_t number = m_row.number(m_column);
    if (!std::in_range<Number>(number)) throw SAException("a field's number is out of range");
    return static_cast<Number>(number);
  }

  int32_t asLong() const { return as<int32_t>(); }
  int16_t asShort() const { return as<int16_t>(); }
  std::string asString() const { return m_row.bytes(m_column); }

 private:
  const DriverStatement& m_row;
  int m_column;
};

class ZOVORU_PLATFORM_API SACommand {
 public:
  explicit SACommand(SAConnection& connection) : m_connection(connection) {}
  SACommand(SAConnection& connection, const SqlText& text);
  ~SACommand() { Close(); }
  SACommand(const SACommand&) = delete;
  SACommand& operator=(const SACommand&) = delete;

  // Forgets the values bound so far.
  void setCommandText(const SqlText& text);
  const std::string& CommandText() const { return m_text; }

  // The only option is "PreFetchRows", the fewest rows that a trip to the server should bring. Both
  // drivers meet any number: one makes no trips and the other brings all rows at once.
  void setOption(std::string_view name, int32_t value);

  // A ":name" parameter, to assign to. It keeps its value from one execution to the next. Positions
  // count from 1 in the order in which the names first appear, whatever digits they hold.
  SqlValue& Param(std::string_view name);
  SqlValue& ParamByIndex(size_t position);

  void Execute();

  // Binds all ":name" parameters by position and executes.
  template <class... Values>
  void Execute(Values&&... values) {
    size_t position = 0;
    ((ParamByIndex(++position) = std::forward<Values>(values)), ...);
    Execute();
  }

  int64_t RowsAffected() const { return m_rowsAffected; }
  bool isResultSet() const { return m_fieldCount > 0; }
  int FieldCount() const { return m_fieldCount; }

  bool FetchNext() {
    m_onRow = false;  // It stays so when the fetch throws.
    m_onRow = isResultSet() && m_statement->fetch();
    return m_onRow;
  }

  // Positions count from 1.
  SAField Field(int position) const {
    if (!m_onRow || position < 1 || position > m_fieldCount) throw SAException("no such field");
    return {*m_statement, position - 1};
  }

  // The name's case does not matter, and it may be qualified, as in "t1.name".
  SAField Field(std::string_view name) const;

  // Drops the rows that were not fetched. The text and the bound values stay.
  void Close() noexcept;

  // Batch insert. SetTable makes one parameter for each column. In batch mode EndRow takes their
  // values as a row, and Execute inserts all rows taken, or none of them.
  void SetTable(const std::string& table, const std::vector<std::string>& columns);
  void SetExecBatch(bool batch);
  // The most rows that one statement carries.
  void SetBatchMaxRowCount(size_t rows);
  void EndRow();

 private:
  static constexpr size_t kMaxBatchRows = 512;
  static constexpr size_t kBatchRowsStep = 16;
  // The most parameters of a batch statement. SQLite takes 32,766; libpq takes the description of
  // a statement only up to 30,000 bytes, 4 for each parameter.
  static constexpr size_t kMaxBatchValues = 7000;

  // While it lives, the statements of a transaction share the savepoint of its innermost part.
  class SharedSavepoint {
   public:
    explicit SharedSavepoint(SAConnection& connection) : m_connection(connection) {
      m_connection.shareSavepoint(true);
    }
    ~SharedSavepoint() { m_connection.shareSavepoint(false); }
    SharedSavepoint(const SharedSavepoint&) = delete;
    SharedSavepoint& operator=(const SharedSavepoint&) = delete;

   private:
    SAConnection& m_connection;
  };

  struct NamedParameter {
    std::string name;
    SqlValue value;
  };

  void parse(const SqlText& text);
  size_t declareParameter(std::string_view name);
  void run(std::span<const SqlValue> values);
  void insertBatch();
  // Inserts the rows at once where the database has a way. The statement observer sees the insert.
  bool copyBatch(std::span<const SqlValue> values);
  std::string batchInsertText(size_t rows) const;

  SAConnection& m_connection;
  std::string m_text;       // As the caller gave it.
  std::string m_nativeSql;  // With the database's own placeholders.
  std::vector<NamedParameter> m_parameters;
  std::vector<SqlValue> m_values;                     // One for each placeholder.
  std::vector<std::pair<size_t, size_t>> m_mentions;  // Placeholder and the parameter it shows.

  std::unique_ptr<DriverStatement> m_statement;
  int64_t m_rowsAffected = 0;
  int m_fieldCount = 0;
  bool m_onRow = false;

  std::string m_batchTable;
  bool m_batch = false;
  size_t m_batchMaxRows = kMaxBatchRows;
  std::vector<SqlValue> m_batchValues;  // Row after row.
};

// Runs a statement with its ":name" parameters bound by position. Returns the rows that it changed.
template <class... Values>
int64_t executeSql(SAConnection& db, const SqlText& text, Values&&... values) {
  SACommand command(db, text);
  command.Execute(std::forward<Values>(values)...);
  return command.RowsAffected();
}

// The first field of a query's first row, or 0 when there is no row.
template <class... Values>
int32_t selectNumber(SAConnection& db, const SqlText& text, Values&&... values) {
  SACommand command(db, text);
  command.Execute(std::forward<Values>(values)...);
  return command.FetchNext() ? command.Field(1).asLong() : 0;
}

}  // namespace Zovoru
