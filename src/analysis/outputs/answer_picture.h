// The report picture of one answer: the field, the way through or where it closed, and the
// area and bullets against the frame.
#pragma once

#include <string>

#include "analysis/answer/analysis_answer.h"
#include "platform/report/report_image.h"

ReportPicture AnswerPicture(const AnalysisAnswer& answer, const std::string& subtitle);
