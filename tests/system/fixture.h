// A running service with the stock of every subject, and two views of its state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/devices.h"
#include "tests/support/fixtures.h"
#include "tests/system/subjects.h"

namespace Zovoru::test {

const std::vector<Subject>& allSubjects();
// Those whose names begin so, in their order.
std::vector<Change> changesNamed(const std::string& beginning);
inline std::vector<Change> allChanges() { return changesNamed(""); }

struct State {
  Picture reported;  // What the managers say.
  Picture stored;    // What the tables hold.

  bool operator==(const State&) const = default;
};

// Each of these describes the items that break its rule, so a test expects it to be empty. They
// pass over the items whose names begin with `except`, if that is given.
std::vector<std::string> differences(const Picture& found, const Picture& expected,
                                     const std::string& except = "");
std::vector<std::string> differences(const State& found, const State& expected,
                                     const std::string& except = "");
// The items that are neither as before nor as after.
std::vector<std::string> halfChanged(const State& found, const State& before, const State& after,
                                     const std::string& except = "");

class SystemTest : public HostTest {
 protected:
  // On an empty database, which the fixture keeps or which outlives it.
  void startWithStock(Backend backend);
  void startWithStock(const std::string& database);

  // As a host does. The managers load at their first use.
  void start();
  void restart();

  // Loads every manager that is not loaded yet.
  static Picture reported();
  static Picture stored();
  static State state() { return {reported(), stored()}; }

  // Puts the tables back as they were with the stock alone, and loads the managers afresh.
  void backToStock();

 private:
  static void startManagers();

  std::optional<TemporaryDatabase> m_database;
  const std::shared_ptr<Devices> m_devices = std::make_shared<Devices>();
};

}  // namespace Zovoru::test
