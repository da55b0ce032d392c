// Databases that exist for the length of one test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

namespace Zovoru::test {

enum class Backend : uint8_t { SQLite, PostgreSQL };

std::ostream& operator<<(std::ostream& out, Backend backend);

class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// An empty SQLite file, or an empty database in the cluster that `make test` runs.
class TemporaryDatabase {
 public:
  explicit TemporaryDatabase(Backend backend);
  ~TemporaryDatabase();

  const std::string& setting() const { return m_setting; }

 private:
  TemporaryDirectory m_directory;
  std::string m_serverDatabase;
  std::string m_setting;
};

// A running PostgreSQL server of the test's own, which it may stop and start. With a password it
// lets nobody in without it, and the setting does not hold it.
class TemporaryCluster {
 public:
  explicit TemporaryCluster(const std::string& password = "") { control("create", password); }
  ~TemporaryCluster() { stop(); }

  void start() const { control("start"); }
  void stop() const { control("stop"); }
  // Stops the server at once, without a checkpoint, as a crash does.
  void crash() const { control("crash"); }
  std::string setting() const;
  // Where the server's socket is.
  const std::filesystem::path& directory() const { return m_directory.path(); }

 private:
  void control(const std::string& action, const std::string& password = "") const;

  TemporaryDirectory m_directory;
};

}  // namespace Zovoru::test
