/*
 * Makes database work fail at a chosen point: at a statement, at a commit, at a sync of SQLite's
 * write-ahead log, or by closing the pool. The statement and commit faults install an observer
 * that counts events and acts at the nth, and their destructors install an empty one. The log
 * fault joins two parts: a statement observer marks the thread as committing, and a wrapper around
 * SQLite's file system uses up that mark when the log is synced.
 */
#include "tests/support/faults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include "platform/base/result.h"
#include "platform/sql/internal/observers.h"
#include "platform/sql/pool.h"

namespace Zovoru::test {

BeforeStatement::BeforeStatement(std::string part, int nth, std::function<void()> action)
    : m_nth(nth) {
  // The observer keeps `this`, so the object must stay where it is until its destructor clears the
  // observer.
  setStatementObserver(
      [this, part = std::move(part), action = std::move(action)](std::string_view sql) {
        // Only matches count, and the action runs on equality alone: with nth = 2 the second match
        // acts, the first and third do not. With nth = 0 nothing ever acts, which lets
        // StatementCount pass an empty action. An empty part matches every statement.
        if (sql.find(part) != std::string_view::npos && ++m_seen == m_nth) action();
      });
}

BeforeStatement::~BeforeStatement() { setStatementObserver({}); }

FailingStatement::FailingStatement(std::string part, int nth)
    : BeforeStatement(std::move(part), nth, [] { throw SAException("the test made this fail"); }) {}

LostCommitAnswer::LostCommitAnswer(int nth, std::function<void()> meanwhile) : m_nth(nth) {
  setCommitObserver([this, meanwhile = std::move(meanwhile)] {
    if (++m_seen != m_nth) return;
    // Runs before the throw, while the caller still waits for its commit to return.
    if (meanwhile) meanwhile();
    throw SAException("the test lost the answer to this commit");
  });
}

LostCommitAnswer::~LostCommitAnswer() { setCommitObserver({}); }

UnknownCommitOutcome::UnknownCommitOutcome(int nth) : LostCommitAnswer(nth) {
  // The base class has already set the commit observer. This one is separate, so both are active,
  // and each destructor clears its own.
  setStatementObserver([](std::string_view sql) {
    // Recognises the question by its wording, so this text must stay in step with the statement
    // that asks it.
    if (sql.find("whether it has committed") != std::string_view::npos) {
      throw CommitOutcomeUnknown("the test keeps the outcome of this commit unknown");
    }
  });
}

UnknownCommitOutcome::~UnknownCommitOutcome() { setStatementObserver({}); }

namespace {

// A file system beside the real one, which fails the sync of a log when asked to.
struct FailingFile {
  // Must stay the first member: SQLite passes a pointer to it, and the casts below turn that into
  // a pointer to the whole struct.
  sqlite3_file base;
  sqlite3_file* real;
  bool isLog;
};

std::atomic<int> g_logSyncToFail = 0;  // Of those at a commit, from 1; 0 for none.
std::atomic<int> g_logSyncsSeen = 0;
std::atomic<bool> g_lasting = false;
// Per thread, so that a log sync on one thread is not taken for the commit of another.
thread_local bool t_committing = false;

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<FailingFile*>(file)->real; }

// Fails by returning the error without syncing the real file. With nth = 2, the first commit's
// sync counts 1 and passes, and the second counts 2 and fails. A lasting fault then stays at 2 and
// fails every further log sync; otherwise the third counts 3 and passes.
int failingSync(sqlite3_file* file, int flags) {
  auto* self = reinterpret_cast<FailingFile*>(file);
  if (self->isLog && g_logSyncToFail > 0) {
    // Clearing the mark makes one commit count at most once, so a further log sync on this thread,
    // such as a checkpoint's, is not counted as another commit.
    const bool atCommit = std::exchange(t_committing, false);
    if (g_lasting && g_logSyncsSeen >= g_logSyncToFail) return SQLITE_IOERR_FSYNC;
    if (atCommit && ++g_logSyncsSeen == g_logSyncToFail) return SQLITE_IOERR_FSYNC;
  }
  return self->real->pMethods->xSync(self->real, flags);
}

// Version 3 tells SQLite that the shared-memory and fetch methods exist. Write-ahead logging needs
// the former, so they are forwarded too.
const sqlite3_io_methods kFailingMethods{
    .iVersion = 3,
    .xClose =
        [](sqlite3_file* file) {
          sqlite3_file* real = realOf(file);
          return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
        },
    .xRead =
        [](sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
          return realOf(file)->pMethods->xRead(realOf(file), data, amount, offset);
        },
    .xWrite =
        [](sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
          return realOf(file)->pMethods->xWrite(realOf(file), data, amount, offset);
        },
    .xTruncate =
        [](sqlite3_file* file, sqlite3_int64 size) {
          return realOf(file)->pMethods->xTruncate(realOf(file), size);
        },
    .xSync = failingSync,
    .xFileSize =
        [](sqlite3_file* file, sqlite3_int64* size) {
          return realOf(file)->pMethods->xFileSize(realOf(file), size);
        },
    .xLock = [](sqlite3_file* file,
                int lock) { return realOf(file)->pMethods->xLock(realOf(file), lock); },
    .xUnlock = [](sqlite3_file* file,
                  int lock) { return realOf(file)->pMethods->xUnlock(realOf(file), lock); },
    .xCheckReservedLock =
        [](sqlite3_file* file, int* reserved) {
          return realOf(file)->pMethods->xCheckReservedLock(realOf(file), reserved);
        },
    .xFileControl =
        [](sqlite3_file* file, int operation, void* argument) {
          return realOf(file)->pMethods->xFileControl(realOf(file), operation, argument);
        },
    .xSectorSize =
        [](sqlite3_file* file) { return realOf(file)->pMethods->xSectorSize(realOf(file)); },
    .xDeviceCharacteristics =
        [](sqlite3_file* file) {
          return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
        },
    .xShmMap =
        [](sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
          return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, memory);
        },
    .xShmLock =
        [](sqlite3_file* file, int offset, int count, int flags) {
          return realOf(file)->pMethods->xShmLock(realOf(file), offset, count, flags);
        },
    .xShmBarrier = [](sqlite3_file* file) { realOf(file)->pMethods->xShmBarrier(realOf(file)); },
    .xShmUnmap = [](sqlite3_file* file,
                    int remove) { return realOf(file)->pMethods->xShmUnmap(realOf(file), remove); },
    .xFetch =
        [](sqlite3_file* file, sqlite3_int64 offset, int amount, void** pages) {
          return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, pages);
        },
    .xUnfetch =
        [](sqlite3_file* file, sqlite3_int64 offset, void* page) {
          return realOf(file)->pMethods->xUnfetch(realOf(file), offset, page);
        },
};

int openFailing(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
  auto* self = reinterpret_cast<FailingFile*>(file);
  // SQLite allocates szOsFile bytes for a file, which installFailingFiles enlarges, so the real
  // file's state fits right behind this struct.
  self->real = reinterpret_cast<sqlite3_file*>(self + 1);
  self->isLog = (flags & SQLITE_OPEN_WAL) != 0;
  const int status = real->xOpen(real, name, self->real, flags, outFlags);
  // SQLite calls xClose whenever pMethods is set, even after a failed open. Following the real
  // file here closes it exactly when it needs closing.
  self->base.pMethods = self->real->pMethods ? &kFailingMethods : nullptr;
  return status;
}

// Made the default once, for every connection that opens after it.
void installFailingFiles() {
  // Static because SQLite keeps the pointer after registration.
  static sqlite3_vfs failing = [] {
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    sqlite3_vfs copy = *real;
    copy.szOsFile = static_cast<int>(sizeof(FailingFile)) + real->szOsFile;
    copy.zName = "failing-log";
    copy.pAppData = real;
    copy.xOpen = openFailing;
    return copy;
  }();
  static const int registered = sqlite3_vfs_register(&failing, 1);
  EXPECT_EQ(registered, SQLITE_OK);
}

}  // namespace

void FailingLogSync::prepare() { installFailingFiles(); }

FailingLogSync::FailingLogSync(int nth, bool lasting) {
  installFailingFiles();
  g_logSyncsSeen = 0;
  g_lasting = lasting;
  // Set last, since a value above zero is what arms failingSync: the count and the lasting flag
  // must be in place by then.
  g_logSyncToFail = nth;
  // Any other statement clears the mark, so a commit that synced nothing does not leave it for a
  // later sync.
  setStatementObserver([](std::string_view sql) { t_committing = sql == "commit"; });
}

FailingLogSync::~FailingLogSync() {
  setStatementObserver({});
  g_logSyncToFail = 0;
}

bool FailingLogSync::happened() const { return g_logSyncsSeen >= g_logSyncToFail; }

// Only startPlatform opens the pool, so without one every operation finds no connection.
DatabaseOutage::DatabaseOutage() { CDBMaintain::instance()->Close(); }

DatabaseOutage::~DatabaseOutage() {
  EXPECT_EQ(CDBMaintain::instance()->Init(kPoolSize), Result::Ok) << "the database came back";
}

}  // namespace Zovoru::test
