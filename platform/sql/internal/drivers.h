// The two drivers, and the half that they have in common.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sql/driver.h"

namespace Zovoru {

enum class DatabaseForm : uint8_t { SqlitePath, PostgresUrl };

// Throws SAException, with a text that names the form, for a setting that is neither.
DatabaseForm formOf(std::string_view setting);

// The URL's server, port and database, without the rest, which may hold a password.
std::string nameOfPostgres(const std::string& url);

// The setting with a SQLite path made absolute, so that the host may change its working directory.
// Throws SAException for a setting of neither form.
std::string absoluteDatabase(const std::string& setting);

// Whether opening a SQLite database may create its file. The platform's connections open only the
// file that its start found or created: one that has gone since is not made anew, empty.
enum class FileCreation : uint8_t { Allowed, Refused };

// Chooses the driver by the form of the database setting. The time-out bounds the wait for the
// server and for other writers.
std::unique_ptr<DriverSession> openSession(const std::string& database,
                                           std::chrono::milliseconds timeOut,
                                           FileCreation creation);

std::unique_ptr<DriverSession> openSqlite(const std::string& path,
                                          std::chrono::milliseconds timeOut, FileCreation creation);
std::unique_ptr<DriverSession> openPostgres(const std::string& url,
                                            std::chrono::milliseconds timeOut);

void observeStatement(std::string_view sql);

// For a driver that has just committed a transaction that writes. When the commit observer throws,
// `breakOff` ends the session's connection and the observer's exception comes back as
// CommitOutcomeUnknown.
void observeCommitted(const std::function<void()>& breakOff);

constexpr bool isNameCharacter(char c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Throws unless both databases can hold the text.
void requireStorableText(std::string_view text);

// Throws unless the whole field is a number.
int64_t numberOfField(std::string_view field);

std::string joinNumbers(const NumberList& list, char open, char close);

// Owns an object of a C library.
template <class T, auto Release>
using Handle = std::unique_ptr<T, std::integral_constant<decltype(Release), Release>>;

template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace Zovoru
