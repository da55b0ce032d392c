#include "tests/support/faults.h"

#include <gtest/gtest.h>

#include "platform/base/result.h"
#include "platform/sql/pool.h"

namespace Zovoru::test {

BeforeStatement::BeforeStatement(std::string part, int nth, std::function<void()> action)
    : m_nth(nth) {
  setStatementObserver(
      [this, part = std::move(part), action = std::move(action)](std::string_view sql) {
        if (sql.find(part) != std::string_view::npos && ++m_seen == m_nth) action();
      });
}

BeforeStatement::~BeforeStatement() { setStatementObserver({}); }

FailingStatement::FailingStatement(std::string part, int nth)
    : BeforeStatement(std::move(part), nth, [] { throw SAException("the test made this fail"); }) {}

LostCommitAnswer::LostCommitAnswer(int nth, std::function<void()> meanwhile) : m_nth(nth) {
  setCommitObserver([this, meanwhile = std::move(meanwhile)] {
    if (++m_seen != m_nth) return;
    if (meanwhile) meanwhile();
    throw SAException("the test lost the answer to this commit");
  });
}

LostCommitAnswer::~LostCommitAnswer() { setCommitObserver({}); }

UnknownCommitOutcome::UnknownCommitOutcome(int nth) : LostCommitAnswer(nth) {
  setStatementObserver([](std::string_view sql) {
    if (sql.find("whether it has committed") != std::string_view::npos) {
      throw SAException("the test keeps the outcome of this commit unknown");
    }
  });
}

UnknownCommitOutcome::~UnknownCommitOutcome() { setStatementObserver({}); }

// Only startPlatform opens the pool, so without one every operation finds no connection.
DatabaseOutage::DatabaseOutage() { CDBMaintain::instance()->Close(); }

DatabaseOutage::~DatabaseOutage() {
  EXPECT_EQ(CDBMaintain::instance()->Init(kPoolSize), Result::Ok) << "the database came back";
}

}  // namespace Zovoru::test
