// The cost of one train-tick of the simulation step with 10, 100 and 1,000 trains, each shuttling
// on a line of its own (four rail ways of 500, parallel lines 80 apart; sample_world::BuildShuttle
// without stations) in the calendar game. The whole step runs, so the figures include the calendar
// and the processes around the trains.
//
// Every count is timed over the same window of ticks: each run starts from a fresh world, runs
// kWarmTicks untimed ticks (the trains start and reach their running speed), then times the
// kWindowTicks that follow. The time of a case is that window's time divided by its train-ticks
// (window ticks x trains), so the three counts can be compared directly; the counter
// "convoy_ticks_per_s" gives the same as a rate. A case runs its window several times per run
// (more for fewer trains, so every run times about the same number of train-ticks) and reports
// their sum.
//
// After the timed cases the program runs each count for a fixed number of ticks from a fresh world
// and prints the state hash, so that a faster build can be checked for the same result.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ratio_reporter.h"
#include "economy/step/tick.h"
#include "economy/step/worldstate_hash.h"
#include "engine/base/worldstate.h"
#include "tools/sample_world.h"

namespace {

constexpr int kCounts[] = {10, 100, 1000};
constexpr long kHashTicks = 5000;
constexpr long kWarmTicks = 200;
constexpr long kWindowTicks = 400;
constexpr long kTrainTicksPerRun = 1000L * kWindowTicks;  // what each run times, whatever the count

void Start(int trains) {
  if (!ResetSimulationWorld()) std::abort();
  sample_world::StartCalendarGame();
  sample_world::SetShuttleVehicleTypes();
  for (int i = 0; i < trains; ++i)
    sample_world::BuildShuttle({1000.0f, 0.0f, 1000.0f + 80.0f * static_cast<float>(i)}, 4, 500.0f, false);
}

void BM_TrainTick(benchmark::State& state) {
  const int trains = static_cast<int>(state.range(0));
  const long windows = kTrainTicksPerRun / (kWindowTicks * trains);
  for (auto _ : state) {
    double seconds = 0;
    for (long w = 0; w < windows; ++w) {
      Start(trains);
      for (long t = 0; t < kWarmTicks; ++t) GameplayTick();
      const auto begin = std::chrono::steady_clock::now();
      for (long t = 0; t < kWindowTicks; ++t) GameplayTick();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    // The time per train-tick.
    state.SetIterationTime(seconds / static_cast<double>(windows * kWindowTicks * trains));
  }
  state.counters["convoy_ticks_per_s"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsRate);
}
// One iteration is a whole run (its windows); the repetitions give the median.
BENCHMARK(BM_TrainTick)
    ->Name("train_tick/ours")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTime per train-tick over ticks %ld..%ld, and the state hash after %ld ticks:\n", kWarmTicks,
              kWarmTicks + kWindowTicks, kHashTicks);
  for (const int trains : kCounts) {
    const std::string name = "train_tick/ours/" + std::to_string(trains);
    const double ns = reporter.Has(name) ? reporter.Nanoseconds(name) : 0.0;
    Start(trains);
    for (long t = 0; t < kHashTicks; ++t) GameplayTick();
    std::printf("  %5d trains %10.3f us  hash=%s\n", trains, ns / 1000.0, WorldStateHashText().c_str());
  }
  benchmark::Shutdown();
  return 0;
}
