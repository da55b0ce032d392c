/*
 * Creates and removes the directories, databases and servers that tests run against. A temporary
 * directory underlies each of them: it holds the SQLite file, lends its unique name to a database
 * in the shared PostgreSQL cluster, or houses a cluster of the test's own. Constructors create and
 * destructors remove, so the data lives as long as the object.
 */
#include "tests/support/databases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>

#include "platform/sql/command.h"

namespace Zovoru::test {
namespace {

std::string urlOf(const std::string& socketDirectory, const std::string& database) {
  return "postgresql:///" + database + "?user=zovoru&host=" + socketDirectory;
}

std::string sharedCluster() {
  const char* directory = std::getenv("ZOVORU_TEST_CLUSTER");  // NOLINT(concurrency-mt-unsafe)
  if (!directory) throw std::runtime_error("run this through make test or scripts/with-postgres");
  return directory;
}

void administer(const std::string& statement) {
  // Connects to "postgres", since PostgreSQL cannot drop the database that a session is connected
  // to.
  SAConnection server(urlOf(sharedCluster(), "postgres"), std::chrono::minutes(1));
  executeSql(server, statement);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Backend backend) {
  return out << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
}

// Always under /tmp: a socket's path must be short, and the server's user must be able to reach it.
TemporaryDirectory::TemporaryDirectory() {
  std::string name = "/tmp/zovoru-test.XXXXXX";
  // mkdtemp replaces the X's in place, so `name` then holds the real path.
  if (!mkdtemp(name.data())) throw std::system_error(errno, std::generic_category(), name);
  m_path = name;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

TemporaryDatabase::TemporaryDatabase(Backend backend) : m_setting(m_directory.path() / "fm.db") {
  if (backend == Backend::SQLite) return;
  // The name contains "-" and ".", so the statements must quote it.
  m_serverDatabase = m_directory.path().filename();
  administer("create database \"" + m_serverDatabase + "\"");
  m_setting = urlOf(sharedCluster(), m_serverDatabase);
}

TemporaryDatabase::~TemporaryDatabase() {
  if (m_serverDatabase.empty()) return;
  // Without force, a session that is still connected would make the drop fail.
  EXPECT_NO_THROW(administer("drop database \"" + m_serverDatabase + "\" with (force)"));
}

std::string TemporaryCluster::setting() const { return urlOf(m_directory.path(), "postgres"); }

void TemporaryCluster::control(const std::string& action, const std::string& password) const {
  const std::string command = "'" ZOVORU_SCRIPTS "/postgres-cluster' " + action + " " +
                              m_directory.path().string() + " '" + password + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace Zovoru::test
