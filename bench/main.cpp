// Runs the workloads in the current directory, prints their table and writes their ratios:
//   zovoru_bench [--database=sqlite]      into ratios.tsv, on a file in the current directory
//   zovoru_bench --database=postgresql    into ratios-postgresql.tsv, on a database of its own on
//                                         the cluster whose socket directory ZOVORU_TEST_CLUSTER
//                                         names (scripts/with-postgres starts one)
#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "bench/workload.h"
#include "platform/host/platform.h"

namespace Zovoru::bench {
namespace {

// Set by main() before the reporter exists, because the reporter chooses its file name when it is
// constructed.
bool g_onPostgres = false;

// The server's own database, for creating and dropping others.
class ClusterAdmin {
 public:
  // PostgreSQL cannot drop the database that a session is connected to, hence the connection to
  // another one.
  ClusterAdmin() : m_db(PQconnectdb(urlOf("postgres").c_str()), PQfinish) {
    require(PQstatus(m_db.get()) == CONNECTION_OK, "connect to the cluster");
    // Dropping a database that does not exist raises a notice, which would otherwise land between
    // the lines of the table.
    PQsetNoticeProcessor(
        m_db.get(), [](void*, const char*) {}, nullptr);
  }

  static std::string urlOf(const std::string& database) {
    const char* cluster = std::getenv("ZOVORU_TEST_CLUSTER");  // NOLINT(concurrency-mt-unsafe)
    require(cluster != nullptr, "ZOVORU_TEST_CLUSTER names no cluster");
    // A host that begins with a slash is taken by libpq as a socket directory.
    return "postgresql:///" + database + "?user=zovoru&host=" + cluster;
  }

  void execute(const std::string& sql) const {
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(m_db.get(), sql.c_str()),
                                                               PQclear);
    // Accepts only commands that return no rows; a select would fail here.
    require(PQresultStatus(result.get()) == PGRES_COMMAND_OK, sql.c_str());
  }

 private:
  std::unique_ptr<PGconn, decltype(&PQfinish)> m_db;
};

// The platform on an empty database, for one workload.
class FreshPlatform {
 public:
  FreshPlatform() {
    // Clears what an aborted run may have left behind.
    std::filesystem::remove_all(kDirectory);
    std::filesystem::create_directory(kDirectory);
    std::string database = std::string(kDirectory) + "/fm.db";
    if (g_onPostgres) {
      dropDatabase();
      ClusterAdmin().execute(std::string("create database ") + kDirectory);
      database = ClusterAdmin::urlOf(kDirectory);
    }
    require(startPlatform({.database = database}) == Result::Ok, "start");
  }

  ~FreshPlatform() {
    // The platform stops before its files and its database are taken away.
    stopPlatform();
    std::error_code ignored;
    std::filesystem::remove_all(kDirectory, ignored);
    // An exception that left a destructor would end the program.
    try {
      if (g_onPostgres) dropDatabase();
    } catch (const std::exception&) {
      // The next workload tries again.
    }
  }

 private:
  static void dropDatabase() {
    // Force ends the sessions that are still connected, which would otherwise make the drop fail.
    ClusterAdmin().execute(std::string("drop database if exists ") + kDirectory + " with (force)");
  }

  // Names both the directory and the PostgreSQL database, so it has to remain a valid unquoted
  // identifier.
  static constexpr const char* kDirectory = "zovoru_bench_data";
};

double secondsOf(Workload& workload, void (Workload::*step)()) {
  const auto start = std::chrono::steady_clock::now();
  (workload.*step)();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy to sort. Of an even number of values it returns the upper middle one, such as the
// third of four; an empty list is not allowed.
double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

void measure(benchmark::State& state, Workload& workload) {
  std::vector<double> times;
  std::vector<double> floorTimes;
  // The two sides alternate, so a slow spell of the machine tends to touch both. Only run() and
  // runFloor() are timed, and a failed require() in any step ends the workload.
  while (state.KeepRunning()) {
    workload.prepare();
    times.push_back(secondsOf(workload, &Workload::run));
    floorTimes.push_back(secondsOf(workload, &Workload::runFloor));
    workload.check();
    state.SetIterationTime(times.back());
  }
  // Set after the last round, so a run without these counters is one that failed.
  state.counters["time"] = median(times);
  state.counters["floor"] = median(floorTimes);
}

class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& /*context*/) override {
    fmt::print("{:<20}{:>12}{:>12}{:>8}{:>8}\n", "workload", "ms", "floor ms", "ratio", "target");
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    // The function name is the bare name of the workload, without the suffixes for iterations and
    // manual time.
    for (const Run& run : runs) report(run.run_name.function_name, run);
  }

  // A stream that could not be opened or written counts as a failure too.
  bool failed() const { return m_failed || !m_ratios; }

 private:
  void report(const std::string& name, const Run& run) {
    if (!run.counters.contains("floor")) {
      fmt::print("{:<20}failed: {}\n", name, run.report_label);
      m_failed = true;
      return;
    }
    const double time = run.counters.at("time");
    const double floor = run.counters.at("floor");
    const double target = run.counters.at("target");
    // A run of 3 ms over a floor of 2 ms prints 1.50. A missed target is only marked in the table
    // and does not change the exit status.
    fmt::print("{:<20}{:>12.2f}{:>12.2f}{:>8.2f}{:>8.2f}{}\n", name, time * 1000, floor * 1000,
               time / floor, target, time / floor > target ? "  missed" : "");
    // Flushed line by line, so the ratios survive if a later workload crashes.
    m_ratios << fmt::format("{}\t{:.3f}\n", name, time / floor) << std::flush;
  }

  std::ofstream m_ratios{g_onPostgres ? "ratios-postgresql.tsv" : "ratios.tsv"};
  bool m_failed = false;
};

}  // namespace

bool addWorkload(const char* name, Target target, int rounds,
                 std::function<std::unique_ptr<Workload>()> make) noexcept {
  const auto run = [target, make = std::move(make)](benchmark::State& state) {
    try {
      const FreshPlatform platform;
      // The workload is a temporary that dies at the end of this statement, so its connections
      // close before the platform stops.
      measure(state, *make());
      state.counters["target"] = g_onPostgres ? target.postgresql : target.sqlite;
    } catch (const std::exception& error) {
      // RatioReporter prints the label as the reason of the failure.
      state.SetLabel(error.what());
      state.SkipWithError(error.what());
    }
  };
  return benchmark::RegisterBenchmark(name, run)->Iterations(rounds)->UseManualTime() != nullptr;
}

}  // namespace Zovoru::bench

int main(int argc, char** argv) {
  // Removes the library's own flags from argv, so the loop sees only what is left.
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--database=postgresql") {
      Zovoru::bench::g_onPostgres = true;
    } else if (argument != "--database=sqlite") {
      fmt::print(stderr, "unknown argument {}; --database= takes sqlite or postgresql\n", argument);
      return 2;
    }
  }
  Zovoru::bench::RatioReporter reporter;
  const size_t workloads = benchmark::RunSpecifiedBenchmarks(&reporter);
  // A filter that selects no workload is an error as well.
  return workloads == 0 || reporter.failed() ? 1 : 0;
}
