// The clearance and the longest hold of an exactly analysed noiz2sa barrage, 3,600 frames at
// rank 0.5, against the plain verdict of the same analysis, in the same run as
// BM_BulletMLFullPool: the measures run the recorded bullets again at many radii and holds,
// and should cost at most ten verdicts. PATTERNBED_MEASURES_BARRAGE names another file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/run/analysis_run.h"
#include "barrage/barrage_program.h"

namespace {

// Its clearance takes the whole bisection (16.3125 px, a finite value) and the exact method
// answers it at rank 0.5.
const char* const DefaultBarrage = "/usr/share/games/noiz2sa/boss/[Progear]_round_5_middle_boss_rockets.xml";

void BM_AnalysisMeasures(benchmark::State& state, bool measures) {
  const char* named = std::getenv("PATTERNBED_MEASURES_BARRAGE");
  const std::string path = named != nullptr ? named : DefaultBarrage;
  std::string error;
  if (!std::filesystem::exists(path) || !CheckPatternFile(path, error)) {
    state.SkipWithError(("no barrage to analyse: " + path + " " + error).c_str());
    return;
  }
  ProgramOptions options;
  options.analyze = true;
  options.patternPath = path;
  options.patternPaths = {path};
  options.rank = 0.5;
  options.lastFrame = 3600;
  AnalysisRequest request;
  request.measures = measures;
  AnalysisAnswer answer;
  for (auto _ : state) {
    answer = AnalyzePattern(options, request);
    benchmark::DoNotOptimize(answer.verdict);
  }
  if (answer.method != Method::Exact) state.SkipWithError("the barrage is not analysed exactly");
  state.counters["frames"] = static_cast<double>(answer.frames);
  state.counters["clearance"] = answer.clearance.hitbox;
  state.counters["hold"] = answer.hold.frames;
}

BENCHMARK_CAPTURE(BM_AnalysisMeasures, verdict, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_AnalysisMeasures, verdict_clearance_hold, true)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
