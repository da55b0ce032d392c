// The two drivers, and the half that they have in common.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/sql/driver.h"
#include "platform/sql/internal/observers.h"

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
// server and for writers that are not of this process.
// The schema, on PostgreSQL, is the one that every table of the session is in; the empty text
// leaves it to the search path.
std::unique_ptr<DriverSession> openSession(const std::string& database,
                                           std::chrono::milliseconds timeOut, FileCreation creation,
                                           const std::string& schema = {});

std::unique_ptr<DriverSession> openSqlite(const std::string& path,
                                          std::chrono::milliseconds timeOut, FileCreation creation);
std::unique_ptr<DriverSession> openPostgres(const std::string& url,
                                            std::chrono::milliseconds timeOut,
                                            const std::string& schema = {});

void observeStatement(std::string_view sql);

// The turn to write that one session's transaction holds, counted for the whole process. This
// process's writers take their turns among themselves first (ProcessWriteTurn), so a session meets
// one of the process's own transactions here only while the database has yet to see it end. A
// caller that has waited `poolTimeOut` for the turn waits on while a transaction of this process
// holds it: that is a write of the service in progress, a long one perhaps (a synchronisation of a
// large NE, archiving a day's alarms), which ends by itself. Only a turn that nothing of ours
// holds, one that another program or a session that is gone holds, makes the caller give up; so
// does one that only the waiting thread's own transactions hold, since it would wait for itself.
// Belongs to one session, and so to one thread at a time; the count is an atomic that any thread
// may read.
class OwnWriteTurn {
 public:
  OwnWriteTurn() = default;
  ~OwnWriteTurn() { release(); }
  OwnWriteTurn(OwnWriteTurn&& other) noexcept
      : m_held(std::exchange(other.m_held, false)), m_thread(other.m_thread) {}
  OwnWriteTurn& operator=(OwnWriteTurn&&) = delete;
  OwnWriteTurn(const OwnWriteTurn&) = delete;
  OwnWriteTurn& operator=(const OwnWriteTurn&) = delete;

  // Once the session's transaction has the turn.
  void take() noexcept;
  // Once the transaction has ended, by commit, rollback or the connection's loss. Twice is once.
  void release() noexcept;

  // Whether a caller whose wait for the turn has run out waits on. Says so in the trace, once for
  // each `wait`, when it does.
  static bool waitsOn(bool& tracedForThisWait);

 private:
  bool m_held = false;
  std::thread::id m_thread;  // That took the turn.
};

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
