#include "platform/sql/internal/drivers.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <thread>

#include "platform/base/replaceable.h"
#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/sql/connection.h"
#include "platform/sql/exception.h"

namespace Zovoru {
namespace {

// Spares statements the observer's lock while there is none.
std::atomic<bool> g_observed = false;

Replaceable<StatementObserver>& installedObserver() {
  static Replaceable<StatementObserver> observer;
  return observer;
}

std::atomic<bool> g_commitObserved = false;

// The transactions of this process that hold their database's turn to write, and of them those of
// this thread, which it would wait for in vain.
std::atomic<int32_t> g_ownWriteTurns = 0;
thread_local int32_t t_ownWriteTurns = 0;

Replaceable<CommitObserver>& installedCommitObserver() {
  static Replaceable<CommitObserver> observer;
  return observer;
}

}  // namespace

namespace {

bool isSchemeCharacter(char c) { return isNameCharacter(c) || c == '+' || c == '-' || c == '.'; }

// "word:" at the start, as a URL begins.
bool hasScheme(std::string_view setting) {
  const size_t colon = setting.find(':');
  return colon >= 2 && colon != std::string_view::npos && std::isalpha(setting[0]) &&
         std::all_of(setting.begin(), setting.begin() + colon, isSchemeCharacter);
}

// "word=" at the start or after a space, as in the client library's own form of settings.
bool hasKeyValue(std::string_view setting) {
  for (size_t equals = setting.find('='); equals != std::string_view::npos;
       equals = setting.find('=', equals + 1)) {
    size_t start = equals;
    while (start > 0 && setting[start - 1] == ' ') --start;
    const size_t end = start;
    while (start > 0 && isNameCharacter(setting[start - 1])) --start;
    if (start < end && (start == 0 || std::isspace(setting[start - 1]))) return true;
  }
  return false;
}

}  // namespace

DatabaseForm formOf(std::string_view setting) {
  if (setting.starts_with("postgresql://") || setting.starts_with("postgres://")) {
    return DatabaseForm::PostgresUrl;
  }
  // The texts name the form only: what follows may be a password.
  if (setting.empty())
    throw SAException("no database is set: give Settings::database or ZOVORU_FM_DB");
  if (setting.starts_with("postgresql:") || setting.starts_with("postgres:")) {
    throw SAException("the database setting is a postgresql: URL without \"//\"");
  }
  if (hasScheme(setting) || setting.find("://") != std::string_view::npos) {
    throw SAException("the database setting is a URL, but not a postgresql:// one");
  }
  if (hasKeyValue(setting)) {
    throw SAException("the database setting has the key=value form; give a postgresql:// URL");
  }
  return DatabaseForm::SqlitePath;
}

std::string absoluteDatabase(const std::string& setting) {
  // SQLite reads this name as a database in memory, which the platform refuses.
  if (formOf(setting) == DatabaseForm::PostgresUrl || setting == ":memory:") return setting;
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(setting, error);
  if (error) throw SAException(setting + ": " + error.message());
  return path.string();
}

std::unique_ptr<DriverSession> openSession(const std::string& database,
                                           std::chrono::milliseconds timeOut, FileCreation creation,
                                           const std::string& schema) {
  if (formOf(database) == DatabaseForm::PostgresUrl) return openPostgres(database, timeOut, schema);
  return openSqlite(database, timeOut, creation);
}

std::string nameOfDatabase(const std::string& setting) {
  try {
    return formOf(setting) == DatabaseForm::PostgresUrl ? nameOfPostgres(setting) : setting;
  } catch (const SAException&) {
    return "(not shown)";
  }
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

void setCommitObserver(CommitObserver observer) {
  g_commitObserved = static_cast<bool>(observer);
  installedCommitObserver().set(observer ? std::make_shared<CommitObserver>(std::move(observer))
                                         : nullptr);
}

void observeCommitted(const std::function<void()>& breakOff) {
  if (!g_commitObserved) return;
  const auto observer = installedCommitObserver().get();
  if (!observer) return;
  try {
    (*observer)();
  } catch (const SAException& error) {
    breakOff();
    throw CommitOutcomeUnknown(error.what());
  }
}

void OwnWriteTurn::take() noexcept {
  if (std::exchange(m_held, true)) return;
  m_thread = std::this_thread::get_id();
  ++t_ownWriteTurns;
  g_ownWriteTurns.fetch_add(1);
}

// A transaction that ends on another thread than it began leaves its first thread counting it,
// which can only make that thread give up early.
void OwnWriteTurn::release() noexcept {
  if (!std::exchange(m_held, false)) return;
  if (m_thread == std::this_thread::get_id()) --t_ownWriteTurns;
  g_ownWriteTurns.fetch_sub(1);
}

bool OwnWriteTurn::waitsOn(bool& tracedForThisWait) {
  if (g_ownWriteTurns.load() <= t_ownWriteTurns) return false;
  if (!std::exchange(tracedForThisWait, true)) {
    traceDebug(
        "a write of this service has held the turn to write longer than poolTimeOut; "
        "waiting until it ends");
  }
  return true;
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
