// --analyze: whether the pattern can be survived without a hit, the way through, and the
// report, without a window.
#pragma once

#include <string>

#include "analysis/analysis_answer.h"
#include "options/options.h"
#include "platform/report/report_image.h"

// Exit codes a build can use.
constexpr int AnalysisDodgeable = 0;
constexpr int AnalysisUndodgeable = 1;
constexpr int AnalysisNotFound = 3;

// Runs the analysis the options describe; returns the process exit code.
int RunAnalysis(const ProgramOptions& options);

// The report picture of one answer: the field, the way through or where it closed, and the
// area and bullets against the frame.
ReportPicture AnswerPicture(const AnalysisAnswer& answer, const std::string& subtitle);
