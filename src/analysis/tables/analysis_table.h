// An answer as one row of a table: the cells a folder's table and a rank curve print, the
// same cells as CSV, and the exit code a table of answers ends with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/answer/analysis_answer.h"

// The cells after the first column: verdict, frames (the span, frames 1 to it), method,
// clearance, hold, tightest frame, seconds. "—" stands for a figure not measured.
std::vector<std::string> AnswerCells(const AnalysisAnswer& answer);
// A table's headings and its columns' widths on a terminal: the first column's, then
// those of AnswerCells (the last, seconds, unpadded), each the widest of its heading and
// every cell the column can hold for answers up to lastFrame.
std::vector<std::string> TableHeadings(const std::string& first);
std::vector<std::size_t> TableWidths(std::size_t first, std::int64_t lastFrame);
// The frame where the answer is tightest: where the set closes one step above the
// clearance when that is measured, else where it closed for an undodgeable answer; 0 for none.
std::int64_t TightestFrame(const AnalysisAnswer& answer);

// The CSV's headings and cells: the table's, with each measure's bounds as bare figures in
// columns of their own after it (clearance_at_least, clearance_at_most, hold_at_least,
// hold_at_most), and empty cells for "—" and for a bound not known.
std::vector<std::string> CsvHeadings(const std::string& first);
std::vector<std::string> AnswerCsvCells(const AnalysisAnswer& answer);

// A line of cells padded to the widths (in a terminal's columns, not bytes), two spaces
// apart, the last cell unpadded.
std::string TableLine(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths);
// The width of a cell in a terminal's columns (UTF-8): one a character, two for an East
// Asian wide or full-width one.
std::size_t CellWidth(const std::string& cell);

// One CSV record (RFC 4180): a cell with a comma, a quote or a line break is quoted, its
// quotes doubled. Ends with "\r\n".
std::string CsvRecord(const std::vector<std::string>& cells);

// The exit code of a table: 2 if any file could not be read, else 1 if any answer is proven
// undodgeable, else 3 if any is unsettled, else 0.
struct TableTally {
  bool unreadable = false;
  bool undodgeable = false;
  bool unsettled = false;
};
void Tally(TableTally& tally, const AnalysisAnswer& answer);
int TableExitCode(const TableTally& tally);

// The fields every row of a table document carries: "verdict", "method", "proven",
// "frames", "closedFrame", "closedByFixed", "aimedFrame", "clearance", "hold", "tightestFrame", "seconds"
// (no braces, ", " apart).
std::string AnswerJsonFields(const AnalysisAnswer& answer);
