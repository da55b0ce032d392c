// One service process per database: a second one is refused until the first has stopped or died.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <list>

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
  other.kill();
  EXPECT_THAT(raiseAlarms({alarmOn(".1")}), ElementsAre(3));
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

// A forked child has a copy of the descriptor that holds the lock, which would keep the claim after
// the process that took it has gone.
TEST_F(FileClaim, EndsWithItsProcessWhateverItsForkedChildDoes) {
  const TemporaryDatabase temporary(Backend::SQLite);
  std::array<int, 2> toChild{};
  ASSERT_EQ(pipe(toChild.data()), 0);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // The child becomes this process's to wait for.
  const pid_t holder = fork();
  if (holder == 0) {
    close(toChild[1]);
    if (startPlatform({.database = temporary.setting()}) != Result::Ok) _exit(1);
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
  EXPECT_OK(startPlatform({.database = temporary.setting()}, host.services()));
  close(toChild[1]);
  EXPECT_GT(wait(nullptr), 0);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

using SchemaClaim = HostTest;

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
