#include "platform/sql/internal/drivers.h"

#include <atomic>
#include <charconv>

#include "platform/base/replaceable.h"
#include "platform/base/text.h"
#include "platform/sql/exception.h"

namespace Zovoru {
namespace {

// Spares statements the observer's lock while there is none.
std::atomic<bool> g_observed = false;

Replaceable<StatementObserver>& installedObserver() {
  static Replaceable<StatementObserver> observer;
  return observer;
}

}  // namespace

std::unique_ptr<DriverSession> openSession(const std::string& database,
                                           std::chrono::milliseconds timeOut) {
  if (database.starts_with("postgresql://") || database.starts_with("postgres://")) {
    return openPostgres(database, timeOut);
  }
  if (database.empty()) {
    throw SAException("no database is set: give Settings::database or ZOVORU_FM_DB");
  }
  // Taken for a path, these would put their password into an error text or a file name.
  if (database.find(":/") != std::string::npos || database.find("password=") != std::string::npos) {
    throw SAException("the database setting is neither a file path nor a postgresql:// URL");
  }
  return openSqlite(database, timeOut);
}

void setStatementObserver(StatementObserver observer) {
  g_observed = static_cast<bool>(observer);
  installedObserver().set(observer ? std::make_shared<StatementObserver>(std::move(observer))
                                   : nullptr);
}

void observeStatement(std::string_view sql) {
  if (!g_observed) return;
  if (const auto observer = installedObserver().get()) (*observer)(sql);
}

void requireStorableText(std::string_view text) {
  if (text.find('\0') != std::string_view::npos || !isValidUtf8(text)) {
    throw SAException("a text value holds a NUL or bytes that are not UTF-8");
  }
}

int64_t numberOfField(std::string_view field) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(field.begin(), field.end(), number);
  if (error != std::errc() || end != field.end()) throw SAException("a field is not an integer");
  return number;
}

std::string joinNumbers(const NumberList& list, char open, char close) {
  std::string text(1, open);
  for (const int32_t number : list.numbers) {
    if (text.size() > 1) text += ',';
    text += std::to_string(number);
  }
  return text += close;
}

}  // namespace Zovoru
