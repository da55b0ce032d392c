// Ways to make the real database fail. Each lasts for its scope, and only one at a time.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace Zovoru::test {

// Runs `action` just before the nth statement that contains `part`, on that statement's thread.
// "begin" and "commit" are statements too.
class BeforeStatement {
 public:
  BeforeStatement(std::string part, int nth, std::function<void()> action);
  ~BeforeStatement();
  BeforeStatement(const BeforeStatement&) = delete;
  BeforeStatement& operator=(const BeforeStatement&) = delete;

  // The statements so far that contained the part.
  int seen() const { return m_seen; }
  bool happened() const { return m_seen >= m_nth; }

 private:
  const int m_nth;
  std::atomic<int> m_seen = 0;
};

// Makes that one statement fail.
class FailingStatement : public BeforeStatement {
 public:
  explicit FailingStatement(std::string part, int nth = 1);
  explicit FailingStatement(int nth) : FailingStatement("", nth) {}
};

class StatementCount : public BeforeStatement {
 public:
  explicit StatementCount(std::string part = "") : BeforeStatement(std::move(part), 0, {}) {}
};

// The nth commit of a transaction that writes is taken by the database, and then its answer is lost
// with the connection, so that the caller does not know whether it has committed. `meanwhile` runs
// in between.
class LostCommitAnswer {
 public:
  explicit LostCommitAnswer(int nth = 1, std::function<void()> meanwhile = {});
  ~LostCommitAnswer();
  LostCommitAnswer(const LostCommitAnswer&) = delete;
  LostCommitAnswer& operator=(const LostCommitAnswer&) = delete;

  // The commits so far.
  int seen() const { return m_seen; }
  bool happened() const { return m_seen >= m_nth; }

 private:
  const int m_nth;
  std::atomic<int> m_seen = 0;
};

// The same, and every question whether it has committed fails too, so that the outcome stays
// unknown.
class UnknownCommitOutcome : public LostCommitAnswer {
 public:
  explicit UnknownCommitOutcome(int nth = 1);
  ~UnknownCommitOutcome();
  UnknownCommitOutcome(const UnknownCommitOutcome&) = delete;
  UnknownCommitOutcome& operator=(const UnknownCommitOutcome&) = delete;
};

// On SQLite, the nth commit of a transaction that writes fails as a full disk or a failing device
// makes it fail: the write-ahead log holds the transaction's frames, and then it cannot be synced.
// The next process to open the file reads them as committed unless a later commit supersedes them.
class FailingLogSync {
 public:
  // Only connections that open after this can fail so.
  static void prepare();

  // A lasting fault fails every sync of a log after the nth too, as a disk that stays full.
  explicit FailingLogSync(int nth = 1, bool lasting = false);
  ~FailingLogSync();
  FailingLogSync(const FailingLogSync&) = delete;
  FailingLogSync& operator=(const FailingLogSync&) = delete;

  bool happened() const;
};

// No connection can be had.
class DatabaseOutage {
 public:
  DatabaseOutage();
  ~DatabaseOutage();
  DatabaseOutage(const DatabaseOutage&) = delete;
  DatabaseOutage& operator=(const DatabaseOutage&) = delete;
};

}  // namespace Zovoru::test
