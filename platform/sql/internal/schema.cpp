/*
 * Builds the schema's statements for one SQL dialect and runs them in order on the caller's
 * connection. The text is stripped of comments, filled in from the dialect and only then split at
 * semicolons. A statement written for the stores runs once per store table, and one transaction
 * spans the whole run.
 */
#include "platform/sql/internal/schema.h"

#include "platform/base/text.h"
#include "platform/sql/command.h"
#include "platform/sql/internal/schema_text.h"
#include "platform/sql/table_names.h"

namespace Zovoru {
namespace {

// Each "{unique COLUMN}" becomes the dialect's constraint for that column.
std::string withUniqueTexts(std::string text, const Dialect& dialect) {
  constexpr std::string_view kOpening = "{unique ";
  for (size_t at = 0; (at = text.find(kOpening, at)) != std::string::npos;) {
    const size_t end = text.find('}', at);
    const std::string column = text.substr(at + kOpening.size(), end - at - kOpening.size());
    const std::string constraint = replaceString(dialect.uniqueText, "{}", column);
    text.replace(at, end + 1 - at, constraint);
    // Continues after the inserted constraint, so its own text is not searched again.
    at += constraint.size();
  }
  return text;
}

StringList schemaStatements(const Dialect& dialect) {
  std::string text;
  for (const std::string& line : ZeltUtils::split(kSchemaText, '\n')) {
    // The comment must go before the lines are joined, or it would swallow all that follows. A
    // semicolon in it would also split a statement.
    text += line.substr(0, line.find("--")) + ' ';
  }
  text = replaceString(text, "{text}", dialect.textType);
  text = replaceString(text, "{clob}", dialect.clobType);
  text = replaceString(text, "{rowid}", dialect.rowIdColumn);
  text = replaceString(text, "{options}", dialect.tableOptions);
  text = withUniqueTexts(text, dialect);
  StringList statements = ZeltUtils::split(text, ';');
  statements.pop_back();  // The blanks after the last semicolon.
  return statements;
}

void runSchemaStatement(SAConnection& db, const std::string& statement) {
  if (statement.find("{store}") == std::string::npos) {
    executeSql(db, statement);
    return;
  }
  for (const char* table : {kCurrentAlarmTable, kAlarmLogTable, kEventLogTable}) {
    executeSql(db, replaceString(statement, "{store}", table));
  }
}

}  // namespace

void createSchema(SAConnection& db) {
  // CDBMaintain::Init already has a transaction open on this connection, so this one nests inside
  // it.
  CTransGuard transaction(db);
  transaction.begin_tran();
  for (const std::string& statement : schemaStatements(db.dialect())) {
    runSchemaStatement(db, statement);
  }
  if (*db.dialect().schemaUpgrade != '\0') executeSql(db, db.dialect().schemaUpgrade);
  transaction.commit_tran();
}

}  // namespace Zovoru
