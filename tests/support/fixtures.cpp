/*
 * Sets up the platform around each test and takes it down again. A test without a database gets
 * only settings and host services; a database test gets a new database and a started platform.
 * Both share the inherited TearDown, which stops the platform before the fixture's members, and so
 * the database, are destroyed.
 */
#include "tests/support/fixtures.h"

#include <iostream>

#include "platform/sql/guard.h"

namespace Zovoru::test {

void HostTest::SetUp() {
  applySettings({.database = ""});
  installHostServices(host.services());
}

void HostTest::TearDown() {
  stopPlatform();
  if (!HasFailure()) return;
  for (const std::string& line : host.traces.take()) std::cout << "trace: " << line << '\n';
}

void HostTest::changeSettings(const std::function<void(Settings&)>& change) {
  Settings changed = *settings();
  change(changed);
  applySettings(std::move(changed));
}

void DatabaseTest::SetUp() {
  m_database.emplace(GetParam());
  ASSERT_OK(startPlatform({.database = m_database->setting()}, host.services()));
}

void DatabaseTest::restart() {
  stopPlatform();
  // Reads the settings after the stop, so they have to outlast it.
  ASSERT_OK(startPlatform(*settings(), host.services()));
}

std::vector<std::string> DatabaseTest::sql(const std::string& statement) {
  std::vector<std::string> rows;
  const int32_t result = withConnection("DatabaseTest::sql", Result::Fail, [&](SAConnection& db) {
    SACommand command(db, statement);
    command.Execute();
    while (command.FetchNext()) {
      // Fields count from 1: the first begins the row and the loop appends the others, as in
      // "a|b|c".
      std::string& row = rows.emplace_back(command.Field(1).asString());
      for (int i = 2; i <= command.FieldCount(); ++i) row += "|" + command.Field(i).asString();
    }
    return Result::Ok;
  });
  EXPECT_OK(result) << statement;
  return rows;
}

}  // namespace Zovoru::test
