// Table rows, CSV records and the table's exit code.
#include "analysis/tables/analysis_table.h"

#include <cmath>
#include <cstdio>

#include "analysis/measures/longest_hold.h"
#include "options/options.h"

namespace {

const char* const NotMeasured = "—";

std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string ClearanceCell(const ClearanceAnswer& clearance) {
  if (!clearance.measured) return NotMeasured;
  if (ClearanceExact(clearance)) {
    if (clearance.hitbox < 0) return "none";
    // The top of the range is a lower bound only.
    return clearance.atTop ? "at least " + Figure(clearance.hitbox) : Figure(clearance.hitbox);
  }
  const double upper = ClearanceUpper(clearance);
  if (clearance.hitbox >= 0 && upper >= 0) return Figure(clearance.hitbox) + " to " + Figure(upper);
  if (upper >= 0) return "at most " + Figure(upper);
  if (clearance.hitbox < 0) return "none";
  return "at least " + Figure(clearance.hitbox);
}

std::string HoldCell(const HoldAnswer& hold) {
  if (!hold.measured) return NotMeasured;
  if (HoldExact(hold)) {
    if (hold.frames <= 0) return "none";
    // The top of the range is a lower bound only.
    return hold.frames >= MaxHold ? "at least " + std::to_string(hold.frames) : std::to_string(hold.frames);
  }
  const int upper = HoldUpper(hold);
  if (hold.frames > 0 && upper >= 0) return std::to_string(hold.frames) + " to " + std::to_string(upper);
  if (upper >= 0) return "at most " + std::to_string(upper);
  if (hold.frames <= 0) return "none";
  return "at least " + std::to_string(hold.frames);
}

const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::Dodgeable: return "dodgeable";
    case Verdict::Undodgeable: return "undodgeable";
    default: return "not found";
  }
}

}  // namespace

std::vector<std::string> TableHeadings(const std::string& first) {
  return {first, "verdict", "method", "clearance", "hold", "tightest frame", "seconds"};
}

std::vector<std::size_t> TableWidths(std::size_t first) { return {first, 11, 6, 11, 11, 14}; }

std::int64_t TightestFrame(const AnalysisAnswer& answer) {
  if (answer.clearance.measured && answer.clearance.closesFrame != 0) return answer.clearance.closesFrame;
  return answer.verdict == Verdict::Undodgeable ? answer.closedFrame : 0;
}

std::vector<std::string> AnswerCells(const AnalysisAnswer& answer) {
  const std::int64_t tightest = TightestFrame(answer);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", answer.seconds);
  return {VerdictWord(answer.verdict),
          MethodName(answer),
          ClearanceCell(answer.clearance),
          HoldCell(answer.hold),
          tightest != 0 ? std::to_string(tightest) : NotMeasured,
          seconds};
}

std::vector<std::string> CsvHeadings(const std::string& first) {
  return {first,  "verdict",      "method",         "clearance", "clearance_at_most",
          "hold", "hold_at_most", "tightest frame", "seconds"};
}

std::vector<std::string> AnswerCsvCells(const AnalysisAnswer& answer) {
  std::vector<std::string> cells = AnswerCells(answer);
  for (std::string& cell : cells)
    if (cell == NotMeasured) cell.clear();
  const double clearance = answer.clearance.measured ? ClearanceUpper(answer.clearance) : -1.0;
  const int hold = answer.hold.measured ? HoldUpper(answer.hold) : -1;
  // Each beside its measure's cell: clearance is the third cell, hold the fourth.
  cells.insert(cells.begin() + 4, hold >= 0 ? std::to_string(hold) : "");
  cells.insert(cells.begin() + 3, clearance >= 0 ? Figure(clearance) : "");
  return cells;
}

std::size_t CellWidth(const std::string& cell) {
  std::size_t width = 0;
  for (const char c : cell)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;  // not a continuation byte
  return width;
}

std::string TableLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i != 0) line += "  ";
    line += cells[i];
    if (i + 1 < cells.size() && i < widths.size()) {
      for (std::size_t w = CellWidth(cells[i]); w < widths[i]; ++w) line += ' ';
    }
  }
  return line;
}

std::string CsvRecord(const std::vector<std::string>& cells) {
  std::string record;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i != 0) record += ',';
    const std::string& cell = cells[i];
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
      record += cell;
      continue;
    }
    record += '"';
    for (const char c : cell) {
      if (c == '"') record += '"';
      record += c;
    }
    record += '"';
  }
  return record + "\r\n";
}

void Tally(TableTally& tally, const AnalysisAnswer& answer) {
  if (answer.verdict == Verdict::Undodgeable) tally.undodgeable = true;
  if (answer.verdict == Verdict::NotFound) tally.unsettled = true;
}

int TableExitCode(const TableTally& tally) {
  if (tally.unreadable) return UsageExitCode;
  if (tally.undodgeable) return AnalysisUndodgeable;
  if (tally.unsettled) return AnalysisNotFound;
  return AnalysisDodgeable;
}

std::string AnswerJsonFields(const AnalysisAnswer& answer) {
  const char* verdict = VerdictJsonName(answer.verdict);
  const std::int64_t tightest = TightestFrame(answer);
  std::string json = std::string("\"verdict\": \"") + verdict + "\"";
  json += std::string(", \"method\": \"") + MethodName(answer) + "\"";
  json += std::string(", \"proven\": ") + (AnswerProven(answer) ? "true" : "false");
  json += ", \"frames\": " + std::to_string(answer.frames);
  json += ", \"closedFrame\": " + (answer.closedFrame != 0 ? std::to_string(answer.closedFrame) : "null");
  json += std::string(", \"closedByFixed\": ") + (ClosedByFixed(answer) ? "true" : "false");
  json += ", \"aimedFrame\": " + (answer.aimedFrame != 0 ? std::to_string(answer.aimedFrame) : "null");
  json += ", \"clearance\": " + ClearanceJson(answer.clearance);
  json += ", \"hold\": " + HoldJson(answer.hold);
  json += ", \"tightestFrame\": " + (tightest != 0 ? std::to_string(tightest) : "null");
  json += ", \"seconds\": " + JsonNumber(answer.seconds);
  return json;
}
