// A workload runs beside its floor, the least that the job can cost, and reports the ratio of their
// median times. The two take turns, so that a machine whose speed drifts slows both alike.
//
//   class Fetch : public Workload { ... };
//   const bool registered = registerWorkload<Fetch>("sql-fetch", 1.25);
//
// It runs on the database that the program was started for (main.cpp).
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace Zovoru::bench {

// It is constructed with the platform started on an empty database, and sets its data up then.
class Workload {
 public:
  virtual ~Workload() = default;

  // Before each round, and not timed.
  virtual void prepare() {}
  virtual void run() = 0;
  virtual void runFloor() = 0;
  // After each round, and not timed.
  virtual void check() = 0;
};

// Fails the workload, and with it the program.
inline void require(bool holds, const char* what) {
  if (!holds) throw std::runtime_error(std::string("wrong answer: ") + what);
}

// The ratio that a workload must stay within, on each database. One number serves both.
struct Target {
  Target(double onBoth) : sqlite(onBoth), postgresql(onBoth) {}
  Target(double onSqlite, double onPostgresql) : sqlite(onSqlite), postgresql(onPostgresql) {}

  double sqlite;
  double postgresql;
};

bool addWorkload(const char* name, Target target, int rounds,
                 std::function<std::unique_ptr<Workload>()> make) noexcept;

template <class W>
bool registerWorkload(const char* name, Target target, int rounds = 11) noexcept {
  return addWorkload(name, target, rounds, [] { return std::make_unique<W>(); });
}

}  // namespace Zovoru::bench
