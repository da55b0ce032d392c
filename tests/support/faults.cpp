#include "tests/support/faults.h"

#include "platform/base/settings.h"
#include "platform/sql/pool.h"

namespace Zovoru::test {
namespace {

void useDatabase(std::string database) {
  Settings changed = *settings();
  changed.database = std::move(database);
  applySettings(std::move(changed));
  CDBMaintain::instance()->Close();
}

}  // namespace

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

DatabaseOutage::DatabaseOutage() : m_database(settings()->database) {
  useDatabase("/dev/null/unreachable.db");
}

DatabaseOutage::~DatabaseOutage() { useDatabase(m_database); }

}  // namespace Zovoru::test
