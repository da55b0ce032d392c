/*
 * Translates statements into the database's own placeholders, runs them and builds batch inserts.
 * Parsing fills m_nativeSql and gives each placeholder a slot in m_values, while m_mentions ties
 * slots to named parameters. Execute copies the named values into their slots, and run borrows a
 * statement that the command keeps until Close hands it back under the same native text. That text
 * must therefore not change before Close. In batch mode EndRow collects rows, and Execute inserts
 * them in one transaction, by a bulk copy where that is possible and otherwise by inserts of many
 * rows.
 */
#include "platform/sql/command.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/base/text.h"
#include "platform/sql/internal/drivers.h"
#include "platform/sql/internal/write_queue.h"

namespace Zovoru {
namespace {

// The length of what the text starts with: a literal, a quoted name, a comment, a cast, a ":name"
// parameter, or else one character.
size_t tokenLength(std::string_view sql) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEnclosures{
      {{"'", "'"}, {"\"", "\""}, {"--", "\n"}, {"/*", "*/"}, {"::", ""}}};
  // The empty close of "::" is found at once, so that token is two characters long. Without the
  // entry, the second colon of "a::int" would start a parameter named "int".
  for (const auto& [open, close] : kEnclosures) {
    if (!sql.starts_with(open)) continue;
    const size_t end = sql.find(close, open.size());
    // An enclosure that is never closed takes the rest of the text. A doubled quote needs no
    // special case: 'it''s' reads as two literals side by side, and both are copied unchanged.
    return end == std::string_view::npos ? sql.size() : end + close.size();
  }
  if (!sql.starts_with(':')) return 1;
  return std::find_if_not(sql.begin() + 1, sql.end(), isNameCharacter) - sql.begin();
}

bool isNamedParameter(std::string_view token) {
  return token.size() > 1 && token[0] == ':' && token[1] != ':';
}

std::string placeholder(std::string_view form, size_t position) {
  return fmt::format(fmt::runtime(form), position);
}

// Takes the word off the end of the text, unless the text ends otherwise.
bool takeLastWord(std::string& sql, std::string_view word) {
  // For a blank text the search gives npos, and npos + 1 wraps to 0, so the next test returns
  // false.
  const size_t end = sql.find_last_not_of(" \t\r\n") + 1;
  if (end < word.size()) return false;
  const size_t start = end - word.size();
  if (makeUpper(std::string_view(sql).substr(start, word.size())) != makeUpper(word)) return false;
  // Keeps the tail of a longer name from matching, such as the "in" of "margin".
  if (start > 0 && isNameCharacter(sql[start - 1])) return false;
  sql.resize(start);
  return true;
}

// A list follows "in" or "not in", which the database's own form of membership replaces.
std::string_view takeMembership(std::string& sql, const Dialect& dialect) {
  if (!takeLastWord(sql, "in")) throw SAException("a list must follow \"in\": " + sql);
  // The words come off from the end, so "in" has to go before "not" can be seen. "id not in "
  // becomes "id not " and then "id ", ready for the dialect's form.
  return takeLastWord(sql, "not") ? dialect.notInList : dialect.inList;
}

void requireStorable(const SqlValue& value) {
  if (std::holds_alternative<std::monostate>(value)) throw SAException("a parameter has no value");
  if (const auto* text = std::get_if<std::string>(&value)) requireStorableText(*text);
}

}  // namespace

SACommand::SACommand(SAConnection& connection, const SqlText& text) : m_connection(connection) {
  setCommandText(text);
}

void SACommand::setCommandText(const SqlText& text) {
  // Has to come before m_nativeSql is cleared, because the statement is returned under that text.
  Close();
  m_text = text.text();
  m_nativeSql.clear();
  m_parameters.clear();
  m_values.clear();
  m_mentions.clear();
  m_batchTable.clear();
  SetExecBatch(false);
  parse(text);
}

void SACommand::parse(const SqlText& text) {
  const Dialect& dialect = m_connection.dialect();
  auto given = text.values().begin();
  for (std::string_view rest = text.text(); !rest.empty();) {
    const std::string_view token = rest.substr(0, tokenLength(rest));
    rest.remove_prefix(token.size());
    if (token == "?") {
      if (given == text.values().end()) throw SAException("a \"?\" has no value: " + m_text);
      // The value is stored before the size is read below, so the first placeholder gets number 1.
      const bool list = std::holds_alternative<NumberList>(m_values.emplace_back(*given++));
      const std::string_view form = list ? takeMembership(m_nativeSql, dialect) : dialect.parameter;
      m_nativeSql += placeholder(form, m_values.size());
    } else if (isNamedParameter(token)) {
      // Each mention gets a slot of its own, even when the name repeats. For ":a" twice and
      // nothing else, the mentions are (0, 0) and (1, 0) and the placeholders are numbered 1 and
      // 2.
      m_mentions.emplace_back(m_values.size(), declareParameter(token.substr(1)));
      m_values.emplace_back();
      m_nativeSql += placeholder(dialect.parameter, m_values.size());
    } else {
      m_nativeSql += token;
    }
  }
  if (given != text.values().end()) throw SAException("a value has no \"?\": " + m_text);
}

size_t SACommand::declareParameter(std::string_view name) {
  const auto known = std::ranges::find(m_parameters, name, &NamedParameter::name);
  if (known != m_parameters.end()) return known - m_parameters.begin();
  m_parameters.push_back({std::string(name), {}});
  return m_parameters.size() - 1;
}

void SACommand::setOption(std::string_view name, int32_t value) {
  if (name != "PreFetchRows" || value < 1) {
    throw SAException(fmt::format("invalid option: {} = {}", name, value));
  }
}

SqlValue& SACommand::Param(std::string_view name) {
  if (name.starts_with(':')) name.remove_prefix(1);
  const auto found = std::ranges::find(m_parameters, name, &NamedParameter::name);
  if (found == m_parameters.end()) throw SAException(fmt::format("no parameter :{}", name));
  return found->value;
}

SqlValue& SACommand::ParamByIndex(size_t position) {
  if (position < 1 || position > m_parameters.size()) {
    throw SAException(fmt::format("no parameter at position {}", position));
  }
  return m_parameters[position - 1].value;
}

void SACommand::Execute() {
  m_rowsAffected = 0;
  if (m_batch) return insertBatch();
  // Only the slots of named parameters are refreshed. Those of "?" keep the values that parse put
  // there.
  for (const auto& [at, parameter] : m_mentions) m_values[at] = m_parameters[parameter].value;
  run(m_values);
}

void SACommand::run(std::span<const SqlValue> values) {
  // Reset before anything can throw, so that no field of an earlier result can be read after a
  // failure.
  m_onRow = false;
  m_fieldCount = 0;
  if (m_nativeSql.empty()) throw SAException("the command has no text");
  std::ranges::for_each(values, requireStorable);
  observeStatement(m_text);
  m_connection.beforeStatement(m_nativeSql);
  // A repeated execution keeps the statement it already holds.
  if (!m_statement) m_statement = m_connection.borrowStatement(m_nativeSql);
  // Kept until the function returns, so it spans the execution and the reading of both counts.
  const auto turn = m_connection.turnForStatement(m_nativeSql);
  m_statement->execute(values);
  m_rowsAffected = m_statement->rowsAffected();
  m_fieldCount = m_statement->columnCount();
}

SAField SACommand::Field(std::string_view name) const {
  // Without a dot, npos + 1 is 0 and the whole name is kept. "t1.name" becomes "NAME".
  const std::string wanted = makeUpper(name.substr(name.rfind('.') + 1));
  int position = 0;
  for (int column = 0; column < m_fieldCount; ++column) {
    if (makeUpper(m_statement->columnName(column)) != wanted) continue;
    if (position != 0) throw SAException(fmt::format("two fields are named {}", name));
    position = column + 1;
  }
  // The position is still 0 when no column matched, and the call then throws.
  return Field(position);
}

void SACommand::Close() noexcept {
  m_onRow = false;
  m_fieldCount = 0;
  if (m_statement) m_connection.returnStatement(m_nativeSql, std::move(m_statement));
}

void SACommand::SetTable(const std::string& table, const std::vector<std::string>& columns) {
  // setCommandText turns batch mode off, so the mode is saved and put back. It also clears the
  // table's name, which is why that is set afterwards.
  const bool batch = m_batch;
  setCommandText("insert into " + table);
  m_batch = batch;
  m_batchTable = table;
  for (const std::string& column : columns) declareParameter(column);
}

void SACommand::SetExecBatch(bool batch) {
  m_batch = batch;
  // Rows already taken are dropped, even when the mode stays the same.
  m_batchValues.clear();
}

void SACommand::SetBatchMaxRowCount(size_t rows) {
  m_batchMaxRows = std::clamp<size_t>(rows, 1, kMaxBatchRows);
}

void SACommand::EndRow() {
  if (!m_batch || m_batchTable.empty()) throw SAException("a row needs batch mode and a table");
  m_batchValues.reserve(m_batchMaxRows * m_parameters.size());
  // The values are copied, so a column that is not assigned again repeats its value in the next
  // row.
  for (const NamedParameter& column : m_parameters) m_batchValues.push_back(column.value);
}

void SACommand::insertBatch() {
  // The rows are taken out first, so a failed insert leaves none behind for the next Execute.
  const std::vector<SqlValue> values = std::exchange(m_batchValues, {});
  // This also covers a table without columns, so the divisions by columns below cannot divide by
  // zero.
  if (values.empty()) return;
  const size_t columns = m_parameters.size();
  CTransGuard transaction(m_connection);
  transaction.begin_tran();
  // The rows go in as one statement: a part that fails undoes them all, with the transaction's.
  const SACommand::SharedSavepoint shared(m_connection);
  if (copyBatch(values)) {
    transaction.commit_tran();
    m_rowsAffected = static_cast<int64_t>(values.size() / columns);
    return;
  }
  for (std::span rest(values); !rest.empty();) {
    // Few different lengths keep the statements to prepare few: any up to 16 rows, and above that
    // multiples of 16. Most batches then take one or two statements.
    size_t rows = std::min({rest.size() / columns, m_batchMaxRows, kMaxBatchValues / columns});
    // 100 rows of 10 columns start from min(100, 512, 700) = 100 and are cut to 96. The next pass
    // takes the other 4.
    if (rows > kBatchRowsStep) rows -= rows % kBatchRowsStep;
    // The held statement belongs to the previous text. It goes back before the text changes, or
    // run would execute it again.
    Close();
    m_nativeSql = batchInsertText(rows);
    run(rest.first(rows * columns));
    rest = rest.subspan(rows * columns);
  }
  transaction.commit_tran();
  // Each run overwrote the count with its own statement's, so the total is set at the end.
  m_rowsAffected = static_cast<int64_t>(values.size() / columns);
}

bool SACommand::copyBatch(std::span<const SqlValue> values) {
  const auto plain = [](const SqlValue& value) {
    return std::holds_alternative<int64_t>(value) || std::holds_alternative<std::string>(value);
  };
  // A batch with any other kind of value takes the ordinary inserts. The refusal comes before the
  // observer is told, so the insert is not reported here as well as in run.
  if (!m_connection.dialect().copiesRows || !std::ranges::all_of(values, plain)) return false;
  // The copy bypasses run, so the checks and notices that run makes are repeated here.
  std::ranges::for_each(values, requireStorable);
  observeStatement(m_text);
  m_connection.beforeStatement(m_text);
  std::vector<std::string> columns;
  columns.reserve(m_parameters.size());
  for (const NamedParameter& column : m_parameters) columns.push_back(column.name);
  m_connection.copyRows(m_batchTable, columns, values);
  return true;
}

std::string SACommand::batchInsertText(size_t rows) const {
  const size_t columns = m_parameters.size();
  std::string text = m_text;
  for (size_t i = 0; i < columns; ++i) text.append(i ? "," : " (").append(m_parameters[i].name);
  text += ") values ";
  // A batch has thousands of placeholders, which a format would spend more time on than the
  // database on the rows.
  const std::string_view form = m_connection.dialect().parameter;
  const size_t number = form.find("{}");
  // A form without "{}" is copied whole for each value and gets no number.
  const std::string_view before = form.substr(0, number);
  const std::string_view after = number == std::string_view::npos ? "" : form.substr(number + 2);
  text.reserve(text.size() + rows * columns * (form.size() + 6));
  std::array<char, 24> digits{};
  for (size_t i = 0; i < rows * columns; ++i) {
    // For table t, columns a and b, two rows and the form "${}", the text is "insert into t (a,b)
    // values ($1,$2),($3,$4)". The last bracket is added on return.
    text += i == 0 ? "(" : i % columns == 0 ? "),(" : ",";
    text += before;
    if (number == std::string_view::npos) continue;
    text.append(digits.data(), std::to_chars(digits.begin(), digits.end(), i + 1).ptr);
    text += after;
  }
  return text + ")";
}

}  // namespace Zovoru
