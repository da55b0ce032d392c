// One service process per database: a second one is refused until the first has stopped or died.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <list>
#include <thread>

#include "platform/sql/pool.h"
#include "platform/store/current_alarms.h"
#include "tests/support/fixtures.h"
#include "tests/support/processes.h"
#include "tests/support/records.h"

namespace Zovoru::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kPassword = "s3cret";

// On PostgreSQL the setting carries a password, which the test cluster does not ask for.
std::string withPassword(const std::string& database) {
  return database.starts_with("postgresql:") ? database + "&password=" + kPassword : database;
}

class Claim : public HostTest, public testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_OK(start());
  }

  int32_t start() { return startPlatform({.database = database}, host.services()); }

  // Refused at once, with a trace that names the database without its password.
  void expectRefused(int32_t result, const std::string& traces) {
    EXPECT_EQ(result, Result::NoConnection);
    EXPECT_THAT(traces, HasSubstr("another service process is using the database"));
    EXPECT_THAT(traces, HasSubstr(nameOfDatabase(database)));
    EXPECT_THAT(traces, Not(HasSubstr(kPassword)));
  }

  const TemporaryDatabase temporary{GetParam()};
  const std::string database = withPassword(temporary.setting());
};
ON_BOTH_DATABASES(Claim);

TEST_P(Claim, RefusesASecondProcessUntilTheFirstStops) {
  const auto began = std::chrono::steady_clock::now();
  ChildPlatform second(database, /*hold=*/false);
  const int32_t refused = second.result();
  second.release();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  expectRefused(refused, second.traces());

  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  stopPlatform();
  ChildPlatform third(database, /*hold=*/false);
  EXPECT_OK(third.result());
  third.release();
  EXPECT_THAT(third.traces(), Not(HasSubstr("another service process")));
}

TEST_P(Claim, LetsInTheNextProcessWhenTheHolderIsKilled) {
  stopPlatform();
  ChildPlatform holder(database, /*hold=*/true);
  ASSERT_OK(holder.result());
  const int32_t refused = start();
  expectRefused(refused, testing::PrintToString(host.traces.take()));
  // Tools outside the service still read and write.
  SAConnection tool(temporary.setting(), 30s);
  EXPECT_EQ(executeSql(tool, "update tbl_fm_counter set Name = Name"),
            selectNumber(tool, "select count(*) from tbl_fm_counter"));

  holder.kill();
  EXPECT_OK(start());
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
}

using ClaimAcrossServerRestart = HostTest;

// The server drops the claim with its sessions. It is taken again before the next write, unless
// another process has taken it meanwhile.
TEST_F(ClaimAcrossServerRestart, IsTakenAgainBeforeAWriteOrTheWriteIsRefused) {
  const TemporaryCluster server;
  ASSERT_OK(startPlatform({.database = server.setting()}, host.services()));
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  server.stop();
  server.start();
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(2));
  ChildPlatform refused(server.setting(), /*hold=*/false);
  EXPECT_EQ(refused.result(), Result::NoConnection);

  server.stop();
  server.start();
  ChildPlatform other(server.setting(), /*hold=*/true);
  ASSERT_OK(other.result());
  std::vector<AlmRecord_t> alarms{alarmOn(".1")};
  EXPECT_EQ(CurAlmMgr::instance()->raiseAlarms(alarms), Result::WriteFailed);
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("another service process has it")));
  // What the other wrote meanwhile is not in this one's memory.
  other.kill();
  EXPECT_EQ(CurAlmMgr::instance()->raiseAlarms(alarms), Result::WriteFailed);
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("writes nothing until it is started again")));
  ASSERT_OK(startPlatform({.database = server.setting()}, host.services()));
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(3));
}

// Ends the sessions of the database but the asking one's; unless `claims`, not those that hold a
// service's claim. Each has ended when it returns.
void endSessions(SAConnection& admin, bool claims) {
  executeSql(admin, std::string("select pg_terminate_backend(pid, 10000) from pg_stat_activity"
                                " where datname = current_database() and pid <> pg_backend_pid()") +
                        (claims ? ""
                                : " and pid not in (select pid from pg_locks"
                                  " where locktype = 'advisory' and objsubid = 2)"));
}

class LostClaim : public HostTest {
 protected:
  void expectWriteRefused(const char* why) {
    std::vector<AlmRecord_t> alarms{alarmOn(".9")};
    EXPECT_EQ(CurAlmMgr::instance()->raiseAlarms(alarms), Result::WriteFailed);
    EXPECT_THAT(host.traces.take(), Contains(HasSubstr(why)));
  }
};

// An operator's pg_terminate_backend, the server's limits, a network cut or a restart end the
// claim's session; another service may take the claim before this one takes it again.
TEST_F(LostClaim, EndsEveryWriteOnceAnotherServiceHasHeldIt) {
  const TemporaryDatabase temporary(Backend::PostgreSQL);
  SAConnection admin(temporary.setting(), 30s);
  ASSERT_OK(startPlatform({.database = temporary.setting()}, host.services()));
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  endSessions(admin, /*claims=*/true);
  ChildPlatform other(temporary.setting(), /*hold=*/true);
  ASSERT_OK(other.result());
  for (int i = 0; i < 2; ++i) expectWriteRefused("another service process");
  other.release();
  expectWriteRefused("writes nothing until it is started again");
  ChildPlatform third(temporary.setting(), /*hold=*/false);
  EXPECT_OK(third.result());
  third.release();
  expectWriteRefused("writes nothing until it is started again");
  EXPECT_EQ(selectNumber(admin, "select count(*) from tbl_cur_alm"), 1);
}

TEST_F(LostClaim, IsNotEndedByTheServersIdleLimits) {
  const TemporaryDatabase temporary(Backend::PostgreSQL);
  SAConnection admin(temporary.setting(), 30s);
  executeSql(admin,
             "do $$ begin execute format('alter database %I set idle_session_timeout = 200',"
             " current_database()); end $$");
  ASSERT_OK(startPlatform({.database = temporary.setting()}, host.services()));
  // The pool's idle sessions end; the claim's does not.
  const auto giveUpAt = std::chrono::steady_clock::now() + 20s;
  const char* const others =
      "select count(*) from pg_stat_activity where datname = current_database()"
      " and pid <> pg_backend_pid()";
  while (selectNumber(admin, others) > 1 && std::chrono::steady_clock::now() < giveUpAt) {
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(selectNumber(admin, others), 1);
  ChildPlatform second(temporary.setting(), /*hold=*/false);
  EXPECT_EQ(second.result(), Result::NoConnection);
  second.release();
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
}

// A schema dropped and made again has another oid, and so does one restored from a backup that
// holds this service's own token.
TEST_F(LostClaim, EndsWhenTheSchemaIsMadeAnew) {
  const std::pair<const char*, std::vector<const char*>> cases[] = {
      {"dropped", {"drop schema s cascade", "create schema s"}},
      {"restored", {"alter schema s rename to s_old", "create schema s", R"sql(
          do $$ declare t record; begin
            for t in select tablename from pg_tables where schemaname = 's_old' loop
              execute format('create table s.%I (like s_old.%I including all)',
                             t.tablename, t.tablename);
              execute format('insert into s.%I overriding system value select * from s_old.%I',
                             t.tablename, t.tablename);
            end loop;
          end $$)sql"}},
  };
  for (const auto& [change, statements] : cases) {
    SCOPED_TRACE(change);
    const TemporaryDatabase temporary(Backend::PostgreSQL);
    SAConnection admin(temporary.setting(), 30s);
    executeSql(admin, "create schema s");
    const std::string database = temporary.setting() + "&options=-csearch_path%3Ds";
    ASSERT_OK(startPlatform({.database = database}, host.services()));
    EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
    for (const char* statement : statements) executeSql(admin, statement);
    // A dropped schema has no claim row.
    expectWriteRefused(std::string_view(change) == "restored" ? "tables have been made anew"
                                                              : "tbl_fm_claim");
    ChildPlatform other(database, /*hold=*/true);
    ASSERT_OK(other.result());
    expectWriteRefused("writes nothing until it is started again");
    other.release();
    expectWriteRefused("writes nothing until it is started again");
    EXPECT_EQ(selectNumber(admin, "select count(*) from s.tbl_cur_alm"),
              std::string_view(change) == "restored" ? 1 : 0);
    stopPlatform();
  }
}

using FileClaim = HostTest;

// Each name of the file has a write-ahead log of its own, so two services through two names would
// lose each other's rows.
TEST_F(FileClaim, MeetsEveryNameOfTheFile) {
  const TemporaryDatabase temporary(Backend::SQLite);
  const fs::path file = temporary.setting();
  ASSERT_OK(startPlatform({.database = file}, host.services()));
  fs::create_symlink(file, file.parent_path() / "symlink.db");
  fs::create_hard_link(file, file.parent_path() / "hardlink.db");
  const fs::path names[] = {file, file.parent_path() / "symlink.db",
                            file.parent_path() / "hardlink.db", fs::relative(file)};
  for (const fs::path& name : names) {
    SCOPED_TRACE(name);
    ChildPlatform second(name, /*hold=*/false);
    EXPECT_EQ(second.result(), Result::NoConnection);
    second.release();
    EXPECT_THAT(second.traces(), HasSubstr("another service process is using the database"));
  }

  stopPlatform();
  ChildPlatform holder(names[1], /*hold=*/true);
  ASSERT_OK(holder.result());
  EXPECT_EQ(startPlatform({.database = names[2]}, host.services()), Result::NoConnection);
  holder.kill();
  EXPECT_OK(startPlatform({.database = names[2]}, host.services()));
  EXPECT_THAT(host.traces.take(), Contains(HasSubstr("another service process")));
}

// Changes the working directory for its scope.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& path) { fs::current_path(path); }
  ~WorkingDirectory() { fs::current_path(m_before); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  const fs::path m_before = fs::current_path();
};

// The pool opens its connections as they are needed, some after the host has changed directory.
TEST_F(FileClaim, FollowsNoChangeOfTheWorkingDirectory) {
  const TemporaryDirectory started;
  const TemporaryDirectory later;
  const WorkingDirectory inStarted(started.path());
  ASSERT_OK(startPlatform({.database = "fm.db"}, host.services()));
  fs::current_path(later.path());
  std::list<FMAutoTransaction> loans;
  for (int i = 0; i < kPoolSize; ++i) {
    loans.emplace_back(CDBMaintain::instance()->GetDBPool(), 30s);
    EXPECT_EQ(selectNumber(*loans.back().getConn(), "select count(*) from tbl_fm_counter"),
              selectNumber(*loans.front().getConn(), "select count(*) from tbl_fm_counter"));
  }
  loans.clear();
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  EXPECT_FALSE(fs::exists(later.path() / "fm.db"));
  stopPlatform();
}

// A removed or renamed file is one that nobody opens again, and whose write-ahead log stays at the
// old name; a file moved into its place is another database.
TEST_F(FileClaim, WritesNothingOnceThePathLeadsToAnotherFileOrNone) {
  const std::pair<const char*, void (*)(const fs::path&, const fs::path&)> cases[] = {
      {"removed", [](const fs::path& file, const fs::path&) { fs::remove(file); }},
      {"renamed", [](const fs::path& file, const fs::path& moved) { fs::rename(file, moved); }},
      {"replaced",
       [](const fs::path& file, const fs::path& moved) {
         fs::copy_file(file, moved);
         fs::rename(moved, file);
       }},
  };
  for (const auto& [change, make] : cases) {
    SCOPED_TRACE(change);
    const TemporaryDatabase temporary(Backend::SQLite);
    const fs::path file = temporary.setting();
    const fs::path moved = file.string() + ".moved";
    ASSERT_OK(startPlatform({.database = file}, host.services()));
    EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
    make(file, moved);

    std::vector<AlmRecord_t> alarms{alarmOn(".2")};
    EXPECT_EQ(CurAlmMgr::instance()->raiseAlarms(alarms), Result::WriteFailed);
    EXPECT_THAT(host.traces.take(), Contains(HasSubstr("removed or replaced since the start")));
    // Connections that open now do not create the file.
    std::list<FMAutoTransaction> loans;
    for (int i = 0; i < kPoolSize; ++i) {
      try {
        loans.emplace_back(CDBMaintain::instance()->GetDBPool(), 30s);
      } catch (const SAException& error) {
        EXPECT_THAT(error.what(), HasSubstr("removed or renamed since the start"));
      }
    }
    EXPECT_EQ(fs::exists(file), std::string_view(change) == "replaced");
    loans.clear();
    stopPlatform();
    if (std::string_view(change) == "replaced") continue;
    // Nothing of the old file is left at the path for a new one to read as its own.
    SAConnection again(file, 30s);
    EXPECT_EQ(selectNumber(again, "select count(*) from sqlite_master"), 0);
    if (std::string_view(change) == "renamed") {
      SAConnection moving(moved, 30s);
      EXPECT_EQ(selectNumber(moving, "select count(*) from tbl_cur_alm"), 1);
    }
  }
}

TEST_F(FileClaim, WritesAgainOnceTheFileIsBack) {
  const TemporaryDatabase temporary(Backend::SQLite);
  const fs::path file = temporary.setting();
  const fs::path moved = file.string() + ".moved";
  ASSERT_OK(startPlatform({.database = file}, host.services()));
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  fs::rename(file, moved);
  std::vector<AlmRecord_t> alarms{alarmOn(".2")};
  EXPECT_EQ(CurAlmMgr::instance()->raiseAlarms(alarms), Result::WriteFailed);
  fs::rename(moved, file);
  EXPECT_THAT(raiseAlarms({alarmOn(".3")}), ElementsAre(2));
  stopPlatform();
  SAConnection again(file, 30s);
  EXPECT_EQ(selectNumber(again, "select count(*) from tbl_cur_alm"), 2);
}

// A forked child has a copy of the descriptor or the socket that holds the claim, which would keep
// it after the process that took it has gone.
TEST_P(Claim, EndsWithItsProcessWhateverItsForkedChildDoes) {
  stopPlatform();
  std::array<int, 2> toChild{};
  ASSERT_EQ(pipe(toChild.data()), 0);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // The child becomes this process's to wait for.
  const pid_t holder = fork();
  if (holder == 0) {
    close(toChild[1]);
    if (startPlatform({.database = database}) != Result::Ok) _exit(1);
    if (fork() == 0) {  // Lives on until the test lets it go.
      char ignored = 0;
      while (read(toChild[0], &ignored, 1) > 0) {
      }
    }
    _exit(0);
  }
  close(toChild[0]);
  int status = -1;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_EQ(status, 0);
  EXPECT_OK(start());
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  close(toChild[1]);
  EXPECT_GT(wait(nullptr), 0);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The claims that a host leaves at its exit end after the statics that they use.
TEST_P(Claim, EndsCleanlyWhenTheHostReturnsFromMainWithThePlatformRunning) {
  stopPlatform();
  ChildPlatform exiting(database, /*hold=*/false, /*stop=*/false);
  EXPECT_OK(exiting.result());
  exiting.release();
  EXPECT_TRUE(WIFEXITED(exiting.status()) && WEXITSTATUS(exiting.status()) == 0)
      << exiting.traces();
  EXPECT_THAT(exiting.traces(), Not(HasSubstr("ERROR")));
  EXPECT_OK(start());
}

// A service whose file has been moved goes on with the write-ahead log and its index at the old
// path, which a service on a new file there would read as its own.
TEST_F(FileClaim, RefusesAServiceAtThePathWhileTheFileThatMovedIsInUse) {
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "renamed" : "removed");
    const TemporaryDatabase temporary(Backend::SQLite);
    const fs::path file = temporary.setting();
    const fs::path moved = file.string() + ".moved";
    ASSERT_OK(startPlatform({.database = file}, host.services()));
    EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
    if (renamed) {
      fs::rename(file, moved);
    } else {
      fs::remove(file);
    }
    ChildPlatform second(file, /*hold=*/false);
    EXPECT_EQ(second.result(), Result::NoConnection);
    second.release();
    EXPECT_THAT(second.traces(), HasSubstr("another service process is using the database"));
    stopPlatform();
    if (renamed) {
      SAConnection moving(moved, 30s);
      EXPECT_EQ(selectNumber(moving, "select count(*) from tbl_cur_alm"), 1);
    }
    ChildPlatform third(file, /*hold=*/false);
    EXPECT_OK(third.result());
  }
}

// With the log and its index removed beside the file, a service on a new file at the path is let
// in; the old one's stop leaves the new one's log and index alone, so that what the new one has
// committed stays even when it is killed.
TEST_F(FileClaim, ThatMovedLeavesTheLogOfANewFileAtThePathAlone) {
  const TemporaryDatabase temporary(Backend::SQLite);
  const fs::path file = temporary.setting();
  ASSERT_OK(startPlatform({.database = file}, host.services()));
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  ChildPlatform second(file, /*hold=*/true);
  ASSERT_OK(second.result());
  stopPlatform();
  second.kill();
  SAConnection again(file, 30s);
  EXPECT_EQ(selectNumber(again, "select count(*) from sqlite_master where name = 'tbl_cur_alm'"),
            1);
}

// The descriptors of the process that lead to files which no name leads to any more.
int descriptorsOfRemovedFiles() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    count += fs::read_symlink(entry.path(), error).string().ends_with(" (deleted)") ? 1 : 0;
  }
  return count;
}

// A host that restores by renaming a file into place, with the service stopped, keeps none of the
// files that it replaced open.
TEST_F(FileClaim, KeepsNoDescriptorOfAFileOnceItsClaimHasEnded) {
  const TemporaryDatabase temporary(Backend::SQLite);
  const fs::path file = temporary.setting();
  const fs::path backup = file.string() + ".backup";
  ASSERT_OK(startPlatform({.database = file}, host.services()));
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  stopPlatform();
  fs::copy_file(file, backup);
  const int before = descriptorsOfRemovedFiles();
  for (int restore = 0; restore < 4; ++restore) {
    fs::copy_file(backup, file.string() + ".new", fs::copy_options::overwrite_existing);
    fs::rename(file.string() + ".new", file);
    ASSERT_OK(startPlatform({.database = file}, host.services()));
    stopPlatform();
  }
  EXPECT_EQ(descriptorsOfRemovedFiles(), before);
}

// An earlier version's process locks the whole of a file beside the database.
TEST_F(FileClaim, MeetsTheLockFileOfAnEarlierVersion) {
  const TemporaryDatabase temporary(Backend::SQLite);
  const std::string lockFile = temporary.setting() + "-lock";
  std::array<int, 2> toChild{};
  std::array<int, 2> fromChild{};
  ASSERT_EQ(pipe(toChild.data()), 0);
  ASSERT_EQ(pipe(fromChild.data()), 0);
  const pid_t earlier = fork();
  if (earlier == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT, 0644);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLK, &whole) != 0) _exit(1);
    char ignored = 0;
    if (write(fromChild[1], "x", 1) != 1) _exit(1);
    while (read(toChild[0], &ignored, 1) > 0) {
    }
    _exit(0);
  }
  close(toChild[0]);
  close(fromChild[1]);
  char locked = 0;
  ASSERT_EQ(read(fromChild[0], &locked, 1), 1);
  EXPECT_EQ(startPlatform({.database = temporary.setting()}, host.services()),
            Result::NoConnection);
  close(toChild[1]);
  ASSERT_EQ(waitpid(earlier, nullptr, 0), earlier);
  close(fromChild[0]);
  EXPECT_OK(startPlatform({.database = temporary.setting()}, host.services()));
  // An earlier version's process that starts now is refused.
  const int fd = open(lockFile.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const pid_t later = fork();
  if (later == 0) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    _exit(fcntl(fd, F_SETLK, &whole) == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(later, &status, 0), later);
  EXPECT_NE(WEXITSTATUS(status), 0);
  close(fd);
  stopPlatform();
}

// A long reader keeps the write-ahead log from being reset, so it grows by every write meanwhile;
// once the reader has gone, the log is cut back.
TEST_F(FileClaim, CutsTheWriteAheadLogBackOnceALongReaderHasGone) {
  const TemporaryDatabase temporary(Backend::SQLite);
  const std::string log = temporary.setting() + "-wal";
  ASSERT_OK(startPlatform({.database = temporary.setting()}, host.services()));
  const FMAutoTransaction writer(CDBMaintain::instance()->GetDBPool(), 30s);
  executeSql(*writer.getConn(), "create table t_large (b blob)");
  const auto write = [&](int megabytes) {
    for (int i = 0; i < megabytes; ++i) {
      executeSql(*writer.getConn(), "insert into t_large values (zeroblob(1048576))");
    }
  };
  {
    const FMAutoTransaction reader(CDBMaintain::instance()->GetDBPool(), 30s);
    CTransGuard reading(*reader.getConn());
    reading.begin_reading();
    EXPECT_EQ(selectNumber(*reader.getConn(), "select count(*) from t_large"), 0);
    write(24);
    EXPECT_GT(fs::file_size(log), 24U << 20U);
  }
  write(3);
  EXPECT_LE(fs::file_size(log), 16U << 20U);
  stopPlatform();
}

// The host's own connections may share a cache; the library's do not, so that its readers and
// writers wait for their turn rather than refuse each other's tables.
TEST_F(FileClaim, KeepsItsConnectionsCachesApartWhateverTheHostTurnsOn) {
  const TemporaryDatabase temporary(Backend::SQLite);
  ASSERT_EQ(sqlite3_enable_shared_cache(1), SQLITE_OK);
  ASSERT_OK(startPlatform({.database = temporary.setting()}, host.services()));
  {
    const FMAutoTransaction loan(CDBMaintain::instance()->GetDBPool(), 30s);
    CTransGuard reading(*loan.getConn());
    reading.begin_reading();
    EXPECT_EQ(selectNumber(*loan.getConn(), "select count(*) from tbl_cur_alm"), 0);
    EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
    EXPECT_EQ(selectNumber(*loan.getConn(), "select count(*) from tbl_cur_alm"), 0);
  }
  sqlite3_enable_shared_cache(0);
  stopPlatform();
}

using SchemaClaim = HostTest;

// On the default search path, a schema named after the role comes first once it exists. The
// service's sessions that connect again after it is made stay in the schema that was claimed.
TEST_F(SchemaClaim, HoldsEverySessionOfTheServiceWhateverTheSearchPathFindsLater) {
  const TemporaryDatabase temporary(Backend::PostgreSQL);
  SAConnection admin(temporary.setting(), 30s);
  ASSERT_OK(startPlatform({.database = temporary.setting()}, host.services()));
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(1));
  executeSql(admin, "do $$ begin execute format('create schema %I', current_user); end $$");
  ChildPlatform other(temporary.setting(), /*hold=*/true);
  ASSERT_OK(other.result());
  endSessions(admin, /*claims=*/false);
  EXPECT_THAT(raiseAlarms({alarmOn(".2")}), ElementsAre(2));
  other.release();
  EXPECT_EQ(selectNumber(admin, "select count(*) from public.tbl_cur_alm"), 2);
  EXPECT_EQ(selectNumber(admin,
                         "select count(*) from pg_tables where schemaname = current_user and"
                         " tablename = 'tbl_cur_alm'"),
            1);
  executeSql(admin, "do $$ begin execute format('set search_path = %I', current_user); end $$");
  EXPECT_EQ(selectNumber(admin, "select count(*) from tbl_cur_alm"), 0);
}

// Two schemas of one database whose names have the same hash, and one that does not exist.
TEST_F(SchemaClaim, IsOfTheSchemaItselfWhichMustExist) {
  const TemporaryDatabase temporary(Backend::PostgreSQL);
  SAConnection admin(temporary.setting(), 30s);
  ASSERT_EQ(selectNumber(admin,
                         "select count(distinct hashtext(name)) from"
                         " (values ('s12305'), ('s32108')) as names (name)"),
            1);
  executeSql(admin, "create schema s12305");
  executeSql(admin, "create schema s32108");
  const auto inSchema = [&](const std::string& schema) {
    return temporary.setting() + "&options=-csearch_path%3D" + schema;
  };
  ASSERT_OK(startPlatform({.database = inSchema("s12305")}, host.services()));
  ChildPlatform other(inSchema("s32108"), /*hold=*/false);
  EXPECT_OK(other.result());
  other.release();
  ChildPlatform same(inSchema("s12305"), /*hold=*/false);
  EXPECT_EQ(same.result(), Result::NoConnection);
  same.release();
  EXPECT_THAT(same.traces(), HasSubstr("another service process is using the database"));
  stopPlatform();

  EXPECT_EQ(startPlatform({.database = inSchema("s404")}, host.services()), Result::NoConnection);
  EXPECT_THAT(host.traces.take(),
              Contains(HasSubstr("the search path \"s404\" names no schema that exists")));
}

}  // namespace
}  // namespace Zovoru::test
