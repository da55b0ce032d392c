// Runs the workloads in the current directory, prints their table and writes ratios.tsv.
#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/workload.h"
#include "platform/host/platform.h"

namespace Zovoru::bench {
namespace {

// The platform on an empty database, for one workload.
class FreshPlatform {
 public:
  FreshPlatform() {
    std::filesystem::remove_all(kDirectory);
    std::filesystem::create_directory(kDirectory);
    require(startPlatform({.database = std::string(kDirectory) + "/fm.db"}) == Result::Ok, "start");
  }

  ~FreshPlatform() {
    stopPlatform();
    std::error_code ignored;
    std::filesystem::remove_all(kDirectory, ignored);
  }

 private:
  static constexpr const char* kDirectory = "zovoru-bench-data";
};

double secondsOf(Workload& workload, void (Workload::*step)()) {
  const auto start = std::chrono::steady_clock::now();
  (workload.*step)();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

void measure(benchmark::State& state, Workload& workload) {
  std::vector<double> times;
  std::vector<double> floorTimes;
  while (state.KeepRunning()) {
    workload.prepare();
    times.push_back(secondsOf(workload, &Workload::run));
    floorTimes.push_back(secondsOf(workload, &Workload::runFloor));
    workload.check();
    state.SetIterationTime(times.back());
  }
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
    for (const Run& run : runs) report(run.run_name.function_name, run);
  }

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
    fmt::print("{:<20}{:>12.2f}{:>12.2f}{:>8.2f}{:>8.2f}{}\n", name, time * 1000, floor * 1000,
               time / floor, target, time / floor > target ? "  missed" : "");
    m_ratios << fmt::format("{}\t{:.3f}\n", name, time / floor) << std::flush;
  }

  std::ofstream m_ratios{"ratios.tsv"};
  bool m_failed = false;
};

}  // namespace

bool addWorkload(const char* name, double target, int rounds,
                 std::function<std::unique_ptr<Workload>()> make) noexcept {
  const auto run = [target, make = std::move(make)](benchmark::State& state) {
    try {
      const FreshPlatform platform;
      measure(state, *make());
      state.counters["target"] = target;
    } catch (const std::exception& error) {
      state.SetLabel(error.what());
      state.SkipWithError(error.what());
    }
  };
  return benchmark::RegisterBenchmark(name, run)->Iterations(rounds)->UseManualTime() != nullptr;
}

}  // namespace Zovoru::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Zovoru::bench::RatioReporter reporter;
  const size_t workloads = benchmark::RunSpecifiedBenchmarks(&reporter);
  return workloads == 0 || reporter.failed() ? 1 : 0;
}
