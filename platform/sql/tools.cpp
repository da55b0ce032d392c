/*
 * Builds conditions that match object names by their dotted prefix, with the pattern bound as a
 * value and its wildcards escaped.
 */
#include "platform/sql/tools.h"

#include <algorithm>

#include "platform/base/trace.h"
#include "platform/sql/internal/drivers.h"

namespace Zovoru {
namespace {

// For "NE_1" the pattern is "NE\_1._%". It matches "NE_1.2" but neither "NE_12", which lacks the
// dot, nor "NE_1." alone, because the last "_" demands one more character.
SACondition insideFdn(const std::string& fdn, const std::string& column, bool includeSelf) {
  // An empty condition would be dropped by allOf() and so match every row. This one matches none,
  // and its negation matches all.
  if (fdn.empty()) return "(1 = 0)";
  const std::string prefix = CFMDBTools::getFiltSql(fdn.ends_with('.') ? fdn : fdn + '.');
  return anyOf({CFMDBTools::like(column, prefix + "_%"),
                includeSelf ? SACondition(column + " = ?", {fdn}) : ""});
}

}  // namespace

void CFMDBTools::showDBErrMsg(const SAException& error, std::string_view operation) {
  traceError("%s, database error: %s", operation, error.what());
}

bool CFMDBTools::isPlainName(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, isNameCharacter);
}

void CFMDBTools::truncateTable(SAConnection& db, const std::string& table) {
  executeSql(db, "delete from " + table);
}

SACondition CFMDBTools::getFDNFiltSql(const std::string& fdn, FdnMatch match,
                                      const std::string& column, bool includeSelf) {
  const SACondition inside = insideFdn(fdn, column, includeSelf);
  return match == FdnMatch::Inside ? inside : "(not " + inside + ")";
}

std::string CFMDBTools::getFiltSql(std::string_view text) {
  std::string escaped;
  for (const char character : text) {
    if (character == '%' || character == '_' || character == '\\') escaped += '\\';
    escaped += character;
  }
  return escaped;
}

SACondition CFMDBTools::like(const std::string& column, std::string pattern) {
  return {column + " like ? escape '\\'", {std::move(pattern)}};
}

}  // namespace Zovoru
