// --ranks A:B:STEP: one pattern analysed at each rank in turn, a table of the answers, the
// lowest rank that is no longer dodgeable, and the clearance against rank on the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/answer/analysis_answer.h"
#include "options/options.h"

struct RankAnswer {
  double rank = 0.0;
  AnalysisAnswer answer;  // the figures only: the per-frame data is dropped once read
};

// The first answer, in rank order, whose verdict is not "dodgeable"; none when every rank is.
std::optional<std::size_t> LowestNotDodgeable(const std::vector<RankAnswer>& curve);

// The JSON document --json writes with --ranks.
std::string RankCurveJson(const std::vector<RankAnswer>& curve, const ProgramOptions& options);

// Runs the curve the options describe (one pattern file, options.ranks set); returns the
// process exit code.
int RunRankCurve(const ProgramOptions& options);
