// The fixtures that tests derive from, and with them the rest of the test support.
//
//   class ShieldRules : public DatabaseTest {};
//   ON_BOTH_DATABASES(ShieldRules);
//   TEST_P(ShieldRules, SurviveARestart) { ... }
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/allocations.h"
#include "tests/support/databases.h"
#include "tests/support/faults.h"
#include "tests/support/host.h"

#define EXPECT_OK(call) EXPECT_EQ(call, ::Zovoru::Result::Ok)
#define ASSERT_OK(call) ASSERT_EQ(call, ::Zovoru::Result::Ok)

#define ON_BOTH_DATABASES(Suite)                                                           \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(Backend::SQLite, Backend::PostgreSQL), \
                           testing::PrintToStringParamName())

#define ON_ONE_DATABASE(Suite, backend) \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(backend), testing::PrintToStringParamName())

namespace Zovoru::test {

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::Pair;
using testing::SizeIs;
using testing::UnorderedElementsAre;

// The test host without a database. A test that fails prints the traces that it has not taken.
class HostTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void changeSettings(const std::function<void(Settings&)>& change);

  TestHost host;
};

// The platform, started with the test host on a database of the test's own.
class DatabaseTest : public HostTest, public testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override;

  // Stops the platform, which destroys every manager, and starts it with the same settings.
  void restart();

  // Runs a statement. Returns its rows, each with its fields joined by "|".
  static std::vector<std::string> sql(const std::string& statement);

 private:
  std::optional<TemporaryDatabase> m_database;
};

}  // namespace Zovoru::test
