#include <libpq-fe.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/text.h"
#include "platform/base/trace.h"
#include "platform/sql/exception.h"
#include "platform/sql/internal/drivers.h"

namespace Zovoru {
namespace {

using Reply = Handle<PGresult, PQclear>;

constexpr Oid kByteaType = 17;

// Transactions that write take turns, one schema at a time.
constexpr const char* kTakeWriteTurn =
    "select pg_advisory_xact_lock(hashtext('zovoru-fm.' || current_schema()))";
// The server's code for a lock that `lock_timeout` has given up on.
constexpr std::string_view kLockTimedOut = "55P03";
// What the server answers when asked about a transaction id that it has not handed out.
constexpr std::string_view kInvalidParameter = "22023";

// In milliseconds, 0 for none.
constexpr const char* kStatementTimeOut =
    "select setting from pg_settings where name = 'statement_timeout'";
// How long a round trip may take when the URL sets no `statement_timeout`, with poolTimeOut more.
constexpr std::chrono::minutes kLongestStatement{10};

// The "C" collation orders text by its bytes, as SQLite does. A b-tree entry holds at most about
// 2,700 bytes, so long texts are kept unique by a hash index, which compares the texts themselves
// when their hashes meet. Earlier versions kept FDNs unique by a b-tree. Every current alarm is
// cleared or acknowledged in its time; room left on its page keeps the row's new version there,
// without new index entries, which makes clearing many alarms at once several times faster.
constexpr Dialect kDialect{.parameter = "${}",
                           .inList = "= any(${}::integer[])",
                           .notInList = "<> all(${}::integer[])",
                           .textType = "text collate \"C\"",
                           .clobType = "bytea",
                           .rowIdColumn = ", rowid bigint generated always as identity",
                           .tableOptions = "",
                           .uniqueText = "exclude using hash ({} with =)",
                           .schemaUpgrade = R"sql(
do $$ begin
  if exists (select from pg_constraint
             where conrelid = 'tbl_fdn'::regclass and conname = 'tbl_fdn_fdn_key') then
    alter table tbl_fdn drop constraint tbl_fdn_fdn_key;
    alter table tbl_fdn add constraint tbl_fdn_fdn exclude using hash (FDN with =);
  end if;
  if not exists (select from pg_class
                 where oid = 'tbl_cur_alm'::regclass and reloptions @> '{fillfactor=50}') then
    alter table tbl_cur_alm set (fillfactor = 50);
  end if;
end $$)sql",
                           // A schema or table made anew, or restored, has another oid.
                           .claimFence =
                               "(select Token || ' ' || tableoid::bigint"
                               " from tbl_fm_claim where Id = 1)",
                           .copiesRows = true};

using Options = Handle<PQconninfoOption, PQconninfoFree>;

bool isPort(std::string_view port) {
  return std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the client library would read a part of the password as a host, a port or a database,
// which its errors show. It takes the user and password to end at the first "@" unless a "/" comes
// before it, so an "@" or "/" that is not percent-encoded in the password ends them early.
bool misreadsPassword(std::string_view url) {
  const size_t start = url.find("//") + 2;
  const size_t lookAhead = url.find_first_of("@/", start);
  const bool hasUser = lookAhead != std::string_view::npos && url[lookAhead] == '@';
  const size_t hostsStart = hasUser ? lookAhead + 1 : start;
  const std::string_view rest = url.substr(hostsStart);
  const std::string_view hosts = rest.substr(0, rest.find_first_of("/?"));
  if (hosts.find('@') != std::string_view::npos) return true;
  for (const std::string& host : ZeltUtils::split(hosts, ',')) {
    const size_t colon = host.find(':', host.starts_with('[') ? host.find(']') : 0);
    if (colon == std::string::npos) continue;
    if (!isPort(std::string_view(host).substr(colon + 1))) return true;
  }
  // "user:5432/word@host" is "word@host" on port 5432 of host "user", and "user:p@ss/w:rd@host" is
  // the database "w:rd@host" on host "ss": an "@" after the hosts is the end of a password.
  const std::string_view afterHosts = rest.substr(hosts.size());
  const std::string_view path = afterHosts.substr(0, afterHosts.find('?'));
  return path.find('@') != std::string_view::npos;
}

// The client library's texts about a URL that it cannot read quote the URL, and what it misreads
// shows in its later errors, so both are refused with a text that shows nothing of them.
Options parseWellFormed(const std::string& url) {
  Options options(PQconninfoParse(url.c_str(), nullptr));
  if (!options || misreadsPassword(url)) {
    throw SAException("the postgresql:// URL is malformed; percent-encode special characters");
  }
  return options;
}

// A server whose host is gone without a word, by a power or network cut, is noticed within about a
// minute: an idle socket is probed after 30 seconds, every 10 seconds, three times, and a request
// that the server's host has not acknowledged after a minute fails. The session's statement then
// fails and the callers behind it go on. A host's kernel answers the probes however long a
// statement runs, so a long one does not fail by them. The server probes the session alike, so a
// session that a network cut has left ends within a minute there too, and lets go of its locks, the
// claim among them, which would otherwise keep this process from writing after the cut. A URL may
// set each of them otherwise, in its own settings or in its options, and so may the server's
// configuration.
struct KeepAlive {
  const char* client;  // The client library's name.
  const char* server;
  const char* value;
};
constexpr std::array<KeepAlive, 4> kKeepAlives{{
    {"keepalives_idle", "tcp_keepalives_idle", "30"},
    {"keepalives_interval", "tcp_keepalives_interval", "10"},
    {"keepalives_count", "tcp_keepalives_count", "3"},
    {"tcp_user_timeout", "tcp_user_timeout", "60000"},
}};

// Sets the server's side where nothing else has.
std::string serverKeepAlives() {
  std::string wanted;
  for (const KeepAlive& keepAlive : kKeepAlives) {
    wanted.append(wanted.empty() ? "" : ", ")
        .append("('")
        .append(keepAlive.server)
        .append("', '")
        .append(keepAlive.value)
        .append("')");
  }
  return "select set_config(name, value, false) from (values " + wanted +
         ") as wanted (name, value) join pg_settings using (name) where source = 'default'";
}

// The open sessions of the process. A child forked from it closes its copies of their sockets,
// without a word to the server, so that each session ends with the process that opened it, and the
// claim with it, however long the child lives. The child never uses or closes the copies.
class InheritedSockets {
 public:
  static InheritedSockets& instance() {
    // Never destroyed: sessions that a host leaves open at its exit close after the statics.
    static InheritedSockets* const sockets = new InheritedSockets;
    return *sockets;
  }

  void add(PGconn* session) {
    const std::lock_guard lock(m_mutex);
    m_open.insert(session);
  }

  // False for a session that the process has inherited, which it must leave alone.
  bool remove(PGconn* session) {
    const std::lock_guard lock(m_mutex);
    return m_open.erase(session) > 0 || !m_inherited.contains(session);
  }

 private:
  InheritedSockets() {
    pthread_atfork([] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
                   [] { instance().forgetInChild(); });
  }

  void forgetInChild() {
    for (PGconn* session : m_open) {
      if (const int socket = PQsocket(session); socket >= 0) ::close(socket);
    }
    m_inherited.merge(m_open);
    m_mutex.unlock();
  }

  std::mutex m_mutex;
  std::set<PGconn*> m_open;       // Guarded by m_mutex.
  std::set<PGconn*> m_inherited;  // Guarded by m_mutex.
};

class PostgresSession final : public DriverSession {
 public:
  PostgresSession(const std::string& url, std::chrono::milliseconds timeOut, std::string schema)
      : PostgresSession(url, timeOut, timeOut, std::move(schema)) {}

  // Connects, and waits for a lock, at most `wait`, which may be less than the `timeOut` of the
  // session's later work.
  PostgresSession(const std::string& url, std::chrono::milliseconds timeOut,
                  std::chrono::milliseconds wait, std::string schema)
      : m_url(url), m_timeOut(timeOut), m_schema(std::move(schema)) {
    parseWellFormed(url);
    const auto seconds = std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count());
    // The URL overrides what comes before it, and what comes after it overrides the URL.
    std::vector<const char*> keys{"connect_timeout", "keepalives"};
    std::vector<const char*> values{seconds.c_str(), "1"};
    for (const KeepAlive& keepAlive : kKeepAlives) {
      keys.push_back(keepAlive.client);
      values.push_back(keepAlive.value);
    }
    keys.insert(keys.end(), {"dbname", "client_encoding", nullptr});
    values.insert(values.end(), {url.c_str(), "UTF8", nullptr});
    m_db.reset(PQconnectdbParams(keys.data(), values.data(), /*expand_dbname=*/1));
    if (PQstatus(handle()) != CONNECTION_OK) throw lastError();
    PQsetNoticeProcessor(
        handle(), [](void*, const char* notice) { traceDebug("PostgreSQL %s", notice); }, nullptr);
    const Reply limit =
        run(lockTimeOut(wait) + "; " + serverKeepAlives() + inSchema() + "; " + kStatementTimeOut);
    m_roundTripLimit = roundTripLimit(numberOfField(PQgetvalue(limit.get(), 0, 0)), timeOut);
    InheritedSockets::instance().add(handle());
  }

  ~PostgresSession() override {
    // A forked child's copy would end the parent's session by saying goodbye on its socket.
    if (InheritedSockets::instance().remove(handle())) return;
    [[maybe_unused]] PGconn* const leftAlone = m_db.release();
  }
  PostgresSession(const PostgresSession&) = delete;
  PostgresSession& operator=(const PostgresSession&) = delete;

  const Dialect& dialect() const override { return kDialect; }

  // The server speaks to an idle session only to say that it is closing it.
  bool isAlive() const override {
    pollfd socket{.fd = PQsocket(handle()), .events = POLLIN, .revents = 0};
    return !m_givenUp && PQstatus(handle()) == CONNECTION_OK && poll(&socket, 1, 0) == 0;
  }

  std::unique_ptr<DriverStatement> prepare(const std::string& sql) override;

  std::string parameter(std::string_view keyword) const override {
    const Options options(PQconninfo(handle()));
    for (const PQconninfoOption* option = options ? options.get() : nullptr;
         option && option->keyword; ++option) {
      if (keyword != option->keyword) continue;
      const bool secret = std::string_view(option->dispchar) == "*";
      return option->val && !secret ? option->val : "";
    }
    return {};
  }

  // Transactions take turns, as on SQLite: what one has read stays true until it commits, and two
  // cannot deadlock over the order of their rows. The transaction's id tells afterwards whether it
  // has committed.
  std::string begin(const std::string& fence) override {
    m_transactionId.clear();
    m_writing = true;
    const Reply began =
        beginWithTurn("select pg_current_xact_id()" + (fence.empty() ? "" : ", " + fence));
    m_transactionId = PQgetvalue(began.get(), 0, 0);
    m_turn.take();
    return fence.empty() ? std::string() : PQgetvalue(began.get(), 0, 1);
  }

  // Takes no write lock: its snapshot alone keeps what it reads together.
  void beginReading() override {
    m_writing = false;
    run("begin isolation level repeatable read read only");
  }

  void commit() override {
    // The server ends the transaction, whatever the answer, or ends it with a connection that is
    // gone.
    const OwnWriteTurn ending = std::move(m_turn);
    m_statementSavepoint = false;
    const bool writing = std::exchange(m_writing, false);
    Reply answer;
    try {
      answer = Reply(exec(withPendingControls("commit")));
    } catch (const SAException& error) {
      // Not answered in time: the server may have taken the commit before it stopped answering.
      if (!writing) throw;
      throw CommitOutcomeUnknown(error.what());
    }
    if (!succeeded(answer)) {
      const SAException error = lastError();
      if (!writing || refusedByServer(answer.get())) throw error;
      throw CommitOutcomeUnknown(error.what());
    }
    // An aborted transaction answers the commit with a rollback, not with an error.
    if (std::string_view(PQcmdStatus(answer.get())) != "COMMIT") {
      throw SAException("the database has rolled the transaction back");
    }
    if (writing) observeCommitted([this] { shutdown(PQsocket(handle()), SHUT_RDWR); });
  }

  // The transaction holds the schema's turn to write until it has ended, so a session that has
  // waited for the turn reads the final outcome. The server may be restarting, and this
  // connection is gone, so the session that asks is a new one, which goes on in its place.
  std::unique_ptr<DriverSession> settleLastCommit(bool& committed,
                                                  std::chrono::milliseconds wait) override {
    if (m_transactionId.empty()) throw CommitOutcomeUnknown("no transaction that writes has begun");
    auto asking = std::make_unique<PostgresSession>(m_url, m_timeOut, wait, m_schema);
    const std::string status = asking->statusOf(m_transactionId);
    if (status.empty()) throw CommitOutcomeUnknown("the server no longer knows");
    if (status == "in progress") throw SAException("the transaction has not ended yet");
    asking->run("rollback; " + lockTimeOut(m_timeOut));
    committed = status == "committed";
    return asking;
  }

  void rollback() override {
    const OwnWriteTurn ending = std::move(m_turn);
    m_writing = false;
    m_statementSavepoint = false;
    m_pendingControls.clear();
    run("rollback");
  }

  // Setting and releasing a savepoint wait for the next statement, to go with it. Going back to
  // one happens at once.
  void controlSavepoint(const std::string& sql) override {
    if (std::exchange(m_statementSavepoint, false))
      m_pendingControls.emplace_back("release statement");
    m_pendingControls.push_back(sql);
    if (!sql.starts_with("rollback")) return;
    run(withPendingControls(""));
  }

  // Each savepoint that writes is a subtransaction of its own, and a backend that has more than a
  // few dozen of them open makes every snapshot slower.
  void shareSavepoint(bool shared) noexcept override { m_sharedSavepoint = shared; }

  // One round trip to start the copy and one to end it, where statements of many rows would take
  // one each, and the server reads each row as it comes, without an expression for each value.
  void copyRows(const std::string& table, const std::vector<std::string>& columns,
                std::span<const SqlValue> values) override {
    if (!m_sharedSavepoint || PQtransactionStatus(handle()) != PQTRANS_INTRANS) {
      throw SAException("rows are copied only in a part of a transaction");
    }
    const std::string columnList = joinNames(columns);
    if (std::exchange(m_statementSavepoint, false))
      m_pendingControls.emplace_back("release statement");
    const std::vector<bool>& raw = byteaColumns(table, columnList);
    const std::string sql = "copy " + table + " (" + columnList + ") from stdin";
    const Reply started(exec(withPendingControls(sql)));
    if (PQresultStatus(started.get()) != PGRES_COPY_IN) throw errorOf(started.get());
    constexpr size_t kPiece = size_t{1} << 20;
    const std::string rows = copyText(raw, values);
    for (size_t at = 0; at < rows.size(); at += kPiece) {
      const size_t size = std::min(kPiece, rows.size() - at);
      if (PQputCopyData(handle(), rows.data() + at, static_cast<int>(size)) != 1) throw lastError();
    }
    if (PQputCopyEnd(handle(), nullptr) != 1) throw lastError();
    const Reply done(lastResult());
    if (!succeeded(done)) throw errorOf(done.get());
  }

  // Sends a request so that its failure leaves an open transaction usable, unless a savepoint is
  // shared. `send` issues it in its asynchronous form. Inside a transaction the request goes with
  // its savepoint in one round trip.
  template <class Send>
  Reply isolated(Send send) {
    if (PQtransactionStatus(handle()) != PQTRANS_INTRANS) {
      deallocateUnused();
      if (send(handle()) != 1) throw lastError();
      return checked(lastResult());
    }
    // Copied, and room made for the replies, so that memory which runs out before they are sent
    // loses none of them.
    std::vector<std::string> controls = m_pendingControls;
    if (m_statementSavepoint) controls.emplace_back("release statement");
    if (!m_sharedSavepoint) controls.emplace_back("savepoint statement");
    std::vector<Reply> replies;
    replies.reserve(controls.size() + 1);
    m_pendingControls.clear();
    m_statementSavepoint = false;
    pipelined(controls, send, replies);
    const auto failed = std::ranges::find_if_not(replies, succeeded);
    m_statementSavepoint =
        !m_sharedSavepoint && (failed == replies.end() || failed + 1 == replies.end());
    if (failed == replies.end()) return std::move(replies.back());
    const SAException error = errorOf(failed->get());
    if (m_statementSavepoint) {
      const Reply ignored(exec("rollback to statement"));
    }
    throw error;
  }

  // A statement's number names it on the server. Room for its number in the list of those to
  // deallocate is made here, so that a statement that goes, as an exception unwinds, allocates
  // nothing.
  uint64_t newStatementNumber() {
    m_unusedStatements.reserve(m_unusedStatements.size() + m_liveStatements + 1);
    ++m_liveStatements;
    return ++m_statementsNamed;
  }
  void forgetStatement() noexcept { --m_liveStatements; }
  void deallocateLater(uint64_t number) noexcept {
    --m_liveStatements;
    m_unusedStatements.push_back(number);
  }

 private:
  PGconn* handle() const { return m_db.get(); }
  Reply run(const std::string& sql) { return checked(exec(sql)); }

  static std::string lockTimeOut(std::chrono::milliseconds wait) {
    return "set lock_timeout = " + std::to_string(std::max<int64_t>(wait.count(), 1));
  }

  // The status of a transaction, as the server spells it, or the empty text when the server no
  // longer knows. One whose id lies beyond the last that the server knows after a crash has left
  // no record there, so it has not committed.
  std::string statusOf(const std::string& transactionId) {
    beginWithTurn("");
    const Reply status(exec("select pg_xact_status('" + transactionId + "'::xid8)"));
    if (succeeded(status))
      return PQgetisnull(status.get(), 0, 0) ? "" : PQgetvalue(status.get(), 0, 0);
    if (std::string_view(sqlStateOf(status.get())) != kInvalidParameter) throw lastError();
    return "not begun";
  }

  // Begins a transaction with the turn to write, and then runs the query `then`, if any, whose
  // reply it gives. Being a statement of its own, the query sees what was committed before the turn
  // was had. The lock's time-out ends the transaction, so each new attempt begins it anew; each
  // waits `lock_timeout` on the server.
  Reply beginWithTurn(const std::string& then) {
    const std::string sql =
        std::string("begin; ") + kTakeWriteTurn + (then.empty() ? "" : "; ") + then;
    bool traced = false;
    while (true) {
      Reply began(exec(sql));
      if (succeeded(began)) return began;
      const SAException error = lastError();
      const bool timedOut = began && std::string_view(sqlStateOf(began.get())) == kLockTimedOut;
      const Reply ignored(exec("rollback"));
      if (!timedOut || !OwnWriteTurn::waitsOn(traced)) throw error;
    }
  }

  static const char* sqlStateOf(const PGresult* reply) {
    const char* state = PQresultErrorField(reply, PG_DIAG_SQLSTATE);
    return state ? state : "";
  }

  // Only an error that the server sends while the session goes on refuses a commit. The client
  // library's own errors, for a connection that is gone, and an error that ends the session, as a
  // server that stops sends, may come after the server has taken the commit.
  bool refusedByServer(const PGresult* reply) const {
    const char* severity =
        reply ? PQresultErrorField(reply, PG_DIAG_SEVERITY_NONLOCALIZED) : nullptr;
    return PQstatus(handle()) == CONNECTION_OK && *sqlStateOf(reply) != '\0' && severity &&
           std::string_view(severity) == "ERROR";
  }

  static bool succeeded(const Reply& reply) {
    const ExecStatusType status = PQresultStatus(reply.get());
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

  // The first line says what is wrong. Further ones may quote the row.
  static SAException errorOf(std::string_view message) {
    return SAException(std::string(message.substr(0, message.find('\n'))));
  }
  static SAException errorOf(const PGresult* reply) {
    return errorOf(reply ? PQresultErrorMessage(reply) : "the server sent no result");
  }

  // The result of the request just sent; any further ones are dropped.
  PGresult* lastResult() const {
    PGresult* last = nullptr;
    while (PGresult* next = nextResult()) {
      PQclear(last);
      last = next;
    }
    return last;
  }

  // Sends the statements and gives the result of the last, or of the first that fails, or the
  // start of a copy.
  PGresult* exec(const std::string& sql) const {
    if (PQsendQuery(handle(), sql.c_str()) != 1) return nullptr;
    PGresult* last = nullptr;
    while (PGresult* next = nextResult()) {
      PQclear(last);
      last = next;
      const ExecStatusType status = PQresultStatus(next);
      if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) break;
    }
    return last;
  }

  // The next result of the request, once the server has answered, which it must do within the
  // round trip's limit. A server that does not, behind a proxy or pooler that has stopped passing
  // on what it is sent while the kernel still acknowledges, is given up: the connection is closed
  // and ended on the server, so that its transaction and locks end there, and the request fails.
  PGresult* nextResult() const {
    const auto giveUpAt = std::chrono::steady_clock::now() + m_roundTripLimit;
    while (PQisBusy(handle()) == 1) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(giveUpAt - std::chrono::steady_clock::now());
      if (left.count() <= 0) giveUp();
      pollfd socket{.fd = PQsocket(handle()), .events = POLLIN, .revents = 0};
      poll(&socket, 1, static_cast<int>(std::min<int64_t>(left.count(), INT32_MAX)));
      // A connection that is lost makes the result an error, at once.
      if (PQconsumeInput(handle()) != 1) break;
    }
    return PQgetResult(handle());
  }

  [[noreturn]] void giveUp() const {
    m_givenUp = true;
    const int backend = PQbackendPID(handle());
    shutdown(PQsocket(handle()), SHUT_RDWR);
    traceError("PostgreSQL, no answer from the server within %d ms; the connection is given up",
               m_roundTripLimit.count());
    try {
      PostgresSession ending(m_url, m_timeOut, m_schema);
      // Waits until the session has ended, and with it its locks, the turn to write among them.
      ending.run("select pg_terminate_backend(" + std::to_string(backend) + ", " +
                 std::to_string(std::max<int64_t>(m_timeOut.count(), 1)) + ")");
    } catch (const SAException& error) {
      traceError("PostgreSQL, the session that did not answer is left to the server: %s",
                 error.what());
    }
    throw SAException("the server has not answered in time");
  }

  // The statement's own bound on the server, when the URL sets one, and poolTimeOut more for the
  // way there and back; without one, kLongestStatement.
  static std::chrono::milliseconds roundTripLimit(int64_t statementTimeOut,
                                                  std::chrono::milliseconds timeOut) {
    return (statementTimeOut > 0 ? std::chrono::milliseconds(statementTimeOut)
                                 : kLongestStatement) +
           timeOut;
  }

  // Sends the controls and then the request without waiting in between, and appends the reply of
  // each, for which `replies` has room. Once one has failed, those after it are refused unread.
  template <class Send>
  void pipelined(const std::vector<std::string>& controls, Send send, std::vector<Reply>& replies) {
    if (PQenterPipelineMode(handle()) != 1) throw lastError();
    bool sent = true;
    for (const std::string& control : controls) {
      sent = sent && PQsendQueryParams(handle(), control.c_str(), 0, nullptr, nullptr, nullptr,
                                       nullptr, 0) == 1;
    }
    sent = sent && send(handle()) == 1 && PQpipelineSync(handle()) == 1;
    if (!sent) {  // Only a connection that is lost refuses to send.
      const SAException error = lastError();
      PQexitPipelineMode(handle());
      throw error;
    }
    for (size_t i = 0; i <= controls.size(); ++i) replies.emplace_back(lastResult());
    const Reply sync(nextResult());
    PQexitPipelineMode(handle());
  }

  SAException lastError() const { return errorOf(PQerrorMessage(handle())); }

  // Every table of the session is the schema's, whatever its search path would find first.
  std::string inSchema() const {
    if (m_schema.empty()) return {};
    const Handle<char, PQfreemem> name(
        PQescapeIdentifier(handle(), m_schema.c_str(), m_schema.size()));
    if (!name) throw lastError();
    return std::string("; set search_path = ") + name.get();
  }

  static std::string joinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined.append(joined.empty() ? "" : ",").append(name);
    return joined;
  }

  // Which of the columns are bytea, which a statement learns from the server as it prepares. A copy
  // asks once for each table and columns, with the savepoint controls that wait.
  const std::vector<bool>& byteaColumns(const std::string& table, const std::string& columnList) {
    const std::string key = table + " " + columnList;
    if (const auto known = m_byteaColumns.find(key); known != m_byteaColumns.end()) {
      return known->second;
    }
    const std::string sql = "select " + columnList + " from " + table + " where false";
    const Reply described(exec(withPendingControls(sql)));
    if (PQresultStatus(described.get()) != PGRES_TUPLES_OK) throw errorOf(described.get());
    std::vector<bool> bytea(PQnfields(described.get()));
    for (size_t i = 0; i < bytea.size(); ++i) {
      bytea[i] = PQftype(described.get(), static_cast<int>(i)) == kByteaType;
    }
    return m_byteaColumns.emplace(key, std::move(bytea)).first->second;
  }

  // Rows in the text form of a copy: a tab between values, a newline after each row, and a
  // backslash before what would be read otherwise. A bytea column reads its value in the hex form,
  // so that it stores the bytes that a statement would.
  static std::string copyText(const std::vector<bool>& bytea, std::span<const SqlValue> values) {
    std::string text;
    text.reserve(values.size() * 8);
    std::array<char, 24> digits{};
    for (size_t i = 0; i < values.size(); ++i) {
      const size_t column = i % bytea.size();
      std::string_view value;
      if (const auto* number = std::get_if<int64_t>(&values[i])) {
        value = {digits.data(), std::to_chars(digits.begin(), digits.end(), *number).ptr};
      } else {
        value = std::get<std::string>(values[i]);
      }
      if (bytea[column]) {
        appendHexBytea(text, value);
      } else {
        appendEscaped(text, value);
      }
      text += column + 1 == bytea.size() ? '\n' : '\t';
    }
    return text;
  }

  static void appendEscaped(std::string& text, std::string_view value) {
    for (const char c : value) {
      const char* escaped = c == '\\'   ? "\\\\"
                            : c == '\n' ? "\\n"
                            : c == '\r' ? "\\r"
                            : c == '\t' ? "\\t"
                                        : nullptr;
      if (escaped) {
        text += escaped;
      } else {
        text += c;
      }
    }
  }

  // The hex form of bytea, "\x" and two digits for each byte, with its backslash doubled for the
  // copy.
  static void appendHexBytea(std::string& text, std::string_view bytes) {
    constexpr std::string_view kHex = "0123456789abcdef";
    text += "\\\\x";
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      text += kHex[byte >> 4U];
      text += kHex[byte & 0xFU];
    }
  }

  // The statement after the savepoint controls that wait, which are sent with it.
  std::string withPendingControls(const std::string& sql) {
    std::string all;
    for (const std::string& control : std::exchange(m_pendingControls, {})) all += control + "; ";
    return sql.empty() && !all.empty() ? all.substr(0, all.size() - 2) : all + sql;
  }

  Reply checked(PGresult* result) const {
    Reply reply(result);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw lastError();
    return reply;
  }

  // Keeps the list's room for the statements still alive.
  void deallocateUnused() {
    while (!m_unusedStatements.empty()) {
      const uint64_t number = m_unusedStatements.back();
      m_unusedStatements.pop_back();
      run("deallocate s" + std::to_string(number));
    }
  }

  const std::string m_url;
  const std::chrono::milliseconds m_timeOut;
  const std::string m_schema;  // Empty where the search path picks it.
  std::chrono::milliseconds m_roundTripLimit = kLongestStatement + m_timeOut;
  mutable bool m_givenUp = false;  // A round trip has outlasted its limit.
  Handle<PGconn, PQfinish> m_db;
  bool m_writing = false;  // The open transaction began with begin().
  OwnWriteTurn m_turn;     // Held from begin() to the transaction's end.
  // Of the last transaction begun with begin(), as the server spells it.
  std::string m_transactionId;
  bool m_statementSavepoint = false;  // The last statement's savepoint is still to be released.
  bool m_sharedSavepoint = false;
  std::vector<std::string> m_pendingControls;  // Savepoint controls not sent yet.
  uint64_t m_statementsNamed = 0;
  size_t m_liveStatements = 0;
  std::vector<uint64_t> m_unusedStatements;  // Its capacity leaves room for the live statements.
  std::map<std::string, std::vector<bool>> m_byteaColumns;  // By table and columns.
};

class PostgresStatement final : public DriverStatement {
 public:
  PostgresStatement(PostgresSession& session, const std::string& sql)
      : m_session(session), m_number(session.newStatementNumber()) {
    try {
      m_name = "s" + std::to_string(m_number);
      session.isolated(
          [&](PGconn* db) { return PQsendPrepare(db, name(), sql.c_str(), 0, nullptr); });
      m_description =
          session.isolated([&](PGconn* db) { return PQsendDescribePrepared(db, name()); });
    } catch (...) {
      // Whether the server has it is not known; a name is never used twice.
      session.forgetStatement();
      throw;
    }
  }

  ~PostgresStatement() override { m_session.deallocateLater(m_number); }

  const DriverSession& session() const override { return m_session; }

  void execute(std::span<const SqlValue> values) override {
    close();
    std::vector<std::string> spelled(values.size());
    std::vector<const char*> data;
    std::vector<int> lengths;
    std::vector<int> binary;
    for (size_t i = 0; i < values.size(); ++i) {
      // The server infers each type. It reads bytea in text form as escapes, so that goes raw.
      const bool raw = PQparamtype(m_description.get(), static_cast<int>(i)) == kByteaType;
      const std::string& text = spell(values[i], raw, spelled[i]);
      if (!std::in_range<int>(text.size())) throw SAException("a value is too long");
      data.push_back(text.c_str());
      lengths.push_back(static_cast<int>(text.size()));
      binary.push_back(raw);
    }
    m_rows = m_session.isolated([&](PGconn* db) {
      return PQsendQueryPrepared(db, name(), static_cast<int>(data.size()), data.data(),
                                 lengths.data(), binary.data(), /*resultFormat=*/0);
    });
  }

  bool fetch() override {
    if (m_row + 1 >= PQntuples(m_rows.get())) return false;
    ++m_row;
    return true;
  }

  void close() noexcept override {
    m_rows.reset();
    m_row = -1;
  }

  int64_t rowsAffected() const override {
    const std::string_view count = PQcmdTuples(m_rows.get());
    const bool read = std::string_view(PQcmdStatus(m_rows.get())).starts_with("SELECT");
    return read || count.empty() ? 0 : numberOfField(count);
  }

  int columnCount() const override { return PQnfields(m_rows.get()); }
  std::string_view columnName(int column) const override { return PQfname(m_rows.get(), column); }

  int64_t number(int column) const override {
    return PQgetisnull(m_rows.get(), m_row, column) ? 0 : numberOfField(field(column));
  }

  std::string bytes(int column) const override {
    if (PQftype(m_rows.get(), column) != kByteaType) return field(column);
    size_t size = 0;
    const Handle<unsigned char, PQfreemem> raw(
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(field(column)), &size));
    if (!raw) throw SAException("out of memory");
    return {reinterpret_cast<const char*>(raw.get()), size};
  }

 private:
  const char* name() const { return m_name.c_str(); }
  const char* field(int column) const { return PQgetvalue(m_rows.get(), m_row, column); }

  // The value as the server reads it, in `buffer` unless the value holds it already.
  static const std::string& spell(const SqlValue& value, bool raw, std::string& buffer) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* clob = std::get_if<Clob>(&value)) {
      if (!raw) requireStorableText(clob->bytes);
      return clob->bytes;
    }
    const auto* list = std::get_if<NumberList>(&value);
    buffer = list ? joinNumbers(*list, '{', '}') : std::to_string(std::get<int64_t>(value));
    return buffer;
  }

  PostgresSession& m_session;
  const uint64_t m_number;
  std::string m_name;
  Reply m_description;
  Reply m_rows;
  int m_row = -1;
};

std::unique_ptr<DriverStatement> PostgresSession::prepare(const std::string& sql) {
  return std::make_unique<PostgresStatement>(*this, sql);
}

}  // namespace

std::string nameOfPostgres(const std::string& url) {
  std::string host;
  std::string port;
  std::string database;
  const Options options = parseWellFormed(url);
  for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
    const std::string_view keyword = option->keyword;
    std::string* part = keyword == "host"     ? &host
                        : keyword == "port"   ? &port
                        : keyword == "dbname" ? &database
                                              : nullptr;
    if (part && option->val) *part = option->val;
  }
  return "postgresql://" + host + (port.empty() ? "" : ":" + port) + "/" + database;
}

std::unique_ptr<DriverSession> openPostgres(const std::string& url,
                                            std::chrono::milliseconds timeOut,
                                            const std::string& schema) {
  return std::make_unique<PostgresSession>(url, timeOut, schema);
}

}  // namespace Zovoru
