// The whole noiz2sa folder analysed as `--analyze /usr/share/games/noiz2sa --rank 0.5`
// does, with one job and with two, so that the two can be set side by side in one run: the
// wall time is the benchmark's (real time), and the children's CPU time is a counter, as the
// jobs' time is theirs, not this process's. Skipped when the data package is not installed.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/tables/analysis_batch.h"
#include "library/pattern_library.h"
#include "options/options.h"

namespace {

const char* const Noiz2saFolder = "/usr/share/games/noiz2sa";

double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_Noiz2saFolder(benchmark::State& state) {
  PatternLibrary library;
  std::string error;
  if (!std::filesystem::is_directory(Noiz2saFolder) || !ListLibrary({Noiz2saFolder}, library, error)) {
    state.SkipWithError("the noiz2sa data package is not installed");
    return;
  }
  ProgramOptions options;
  options.analyze = true;
  options.rank = 0.5;
  // 300 frames a barrage, about the first runs the figures were first measured over: the
  // default minute would make the smoke run of every benchmark ten times as long.
  options.lastFrame = 300;
  const int jobs = static_cast<int>(state.range(0));
  std::size_t unread = 0;
  const double cpuBefore = ChildrenCpuSeconds();
  for (auto _ : state) {
    std::vector<BatchRow> rows;
    AnalyzeLibrary(options, library, jobs, rows, [](std::size_t) {});
    unread = 0;
    for (const BatchRow& row : rows) unread += row.failed ? 1 : 0;
  }
  state.counters["files"] = static_cast<double>(library.paths.size());
  state.counters["unread"] = static_cast<double>(unread);
  state.counters["jobs_cpu_s"] = (ChildrenCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Noiz2saFolder)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
