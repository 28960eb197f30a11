// A table's rows: the cells an answer prints, CSV quoting and columns, the exit code of many
// answers, the verdict in words, the JSON and the picture's words, and an answer sent back by a
// child and read again.
#include "analysis/tables/analysis_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "analysis/outputs/answer_picture.h"
#include "analysis/tables/analysis_batch.h"

namespace {

AnalysisAnswer Answered(Verdict verdict, Method method) {
  AnalysisAnswer a;
  a.verdict = verdict;
  a.method = method;
  return a;
}

TEST(AnalysisTable, CellsSayWhatIsMeasuredAndHowSure) {
  // Not measured yet: dashes, and the tightest frame of an undodgeable answer is where it closed.
  AnalysisAnswer closed = Answered(Verdict::Undodgeable, Method::Exact);
  closed.closedFrame = 338;
  closed.frames = 338;
  closed.seconds = 1.234;
  EXPECT_EQ(AnswerCells(closed), (std::vector<std::string>{"undodgeable", "338", "exact", "—", "—", "338", "1.23"}));

  // Proven figures print bare; the search's and the top of the range are lower bounds; a
  // proven upper bound makes a bracket with the way found, or stands alone.
  struct Case {
    double hitbox;
    bool atTop, proven;
    double atMost;
    const char* cell;
  };
  for (const Case& c : {Case{16.0, false, true, 16.0, "16"}, Case{2.0625, false, true, 2.0625, "2.0625"},
                        Case{-1.0, false, true, -1.0, "none"}, Case{100.0, true, true, -1.0, "at least 100"},
                        Case{3.5, false, false, -1.0, "at least 3.5"}, Case{9.5, false, false, 16.25, "9.5 to 16.25"},
                        Case{-1.0, false, false, 16.25, "at most 16.25"}, Case{12.0, false, false, 12.0, "12"},
                        Case{-1.0, false, false, -1.0, "none"}}) {
    AnalysisAnswer a = Answered(Verdict::Dodgeable, Method::Exact);
    a.clearance.measured = true;
    a.clearance.hitbox = c.hitbox;
    a.clearance.atTop = c.atTop;
    a.clearance.proven = c.proven;
    a.clearance.atMost = c.atMost;
    EXPECT_EQ(AnswerCells(a)[3], c.cell) << c.hitbox << " " << c.atMost;
    EXPECT_EQ(AnswerCells(a)[5], "—") << "a dodgeable answer closes nowhere until the clearance says where";
  }
  AnalysisAnswer held = Answered(Verdict::Dodgeable, Method::Search);
  held.hold = HoldAnswer{true, 12, false};
  EXPECT_EQ(AnswerCells(held)[2], "search");
  EXPECT_EQ(AnswerCells(held)[4], "at least 12");
  held.hold.proven = true;
  EXPECT_EQ(AnswerCells(held)[4], "12");
  // 60 frames is the top of the range tried: a player may hold longer still.
  held.hold.frames = 60;
  EXPECT_EQ(AnswerCells(held)[4], "at least 60");
  held.hold.frames = 59;
  EXPECT_EQ(AnswerCells(held)[4], "59");
  held.hold.frames = 0;
  EXPECT_EQ(AnswerCells(held)[4], "none");
  for (const auto& [hold, cell] :
       {std::pair{HoldAnswer{true, 6, false, 25}, "6 to 25"}, std::pair{HoldAnswer{true, 0, false, 25}, "at most 25"},
        std::pair{HoldAnswer{true, 9, false, 9}, "9"}, std::pair{HoldAnswer{true, 60, false, -1}, "at least 60"}}) {
    held.hold = hold;
    EXPECT_EQ(AnswerCells(held)[4], cell) << hold.frames << " " << hold.atMost;
  }
  // Once measured, the tightest frame is where the set closes one step above the clearance,
  // even for an answer that closed elsewhere at the given radii.
  closed.clearance.measured = true;
  closed.clearance.hitbox = 1.5;
  closed.clearance.proven = true;
  closed.clearance.closesFrame = 200;
  EXPECT_EQ(AnswerCells(closed)[5], "200");
  EXPECT_EQ(AnswerCells(Answered(Verdict::NotFound, Method::Search))[0], "not found");
}

TEST(AnalysisTable, LinesPadByCharactersNotBytes) {
  // "—" is three bytes but one character wide: the next column still starts at column 6.
  EXPECT_EQ(CellWidth("—"), 1u);
  EXPECT_EQ(TableLine({"—", "x", "end"}, {5, 2}), "—      x   end");
  EXPECT_EQ(TableLine({"abcdef", "x"}, {3}), "abcdef  x");  // a long cell pushes, never cuts
  // A terminal gives a kanji, a kana or a full-width letter two columns, a half-width kana one.
  EXPECT_EQ(CellWidth("弾幕.xml"), 8u);
  EXPECT_EQ(CellWidth("ボス"), 4u);
  EXPECT_EQ(CellWidth("Ａ"), 2u);
  EXPECT_EQ(CellWidth("ｱ"), 1u);
  EXPECT_EQ(CellWidth("é"), 1u);
  EXPECT_EQ(TableLine({"弾", "x", "end"}, {3, 1}), "弾   x  end");
}

// The columns of a UTF-8 line as a terminal shows it: one a character, and the kanji of the
// names below (three bytes from 0xE4 to 0xE9) two, the second column an empty string.
std::vector<std::string> Characters(const std::string& line) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if ((byte & 0xC0) == 0x80 && !out.empty()) {
      out[out.back().empty() ? out.size() - 2 : out.size() - 1] += line[i];
      continue;
    }
    out.emplace_back(1, line[i]);
    if (byte >= 0xE4 && byte <= 0xE9) out.emplace_back();
  }
  return out;
}

// Whether `cell` is written at character `start` of the line, after two spaces (or at 0).
bool CellAt(const std::string& line, std::size_t start, const std::string& cell) {
  const std::vector<std::string> chars = Characters(line);
  const std::vector<std::string> want = Characters(cell);
  if (start + want.size() > chars.size()) return false;
  if (start != 0 && (start < 2 || chars[start - 1] != " " || chars[start - 2] != " ")) return false;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (chars[start + i] != want[i]) return false;
  return start + want.size() == chars.size() || chars[start + want.size()] == " ";
}

TEST(AnalysisTable, EveryLineOfATableHasTheSameColumnStarts) {
  // Cells of every width the measures can print, an error row and a name that is not ASCII.
  // The widest clearance is a bracket of two 7-character figures (a multiple of 1/16 below
  // 100: "10.0625 to 63.9375", 18), the widest hold "at least 60" (11); a verdict is at most
  // "undodgeable" (11), a method "search" (6), and "tightest frame" is wider than any frame;
  // the span's "frames" heading (6) is wider than its widest figure, 36000, and the headings
  // with their units, "clearance (px)" (14) and "hold (frames)" (13), than their cells but the
  // clearance's bracket and the hold's (11) respectively.
  const auto answer = [](Verdict verdict, Method method, ClearanceAnswer clearance, HoldAnswer hold, double seconds) {
    AnalysisAnswer a = Answered(verdict, method);
    a.frames = 3600;
    a.clearance = clearance;
    a.hold = hold;
    a.seconds = seconds;
    return a;
  };
  struct Row {
    std::string name;
    BatchRow row;
    std::vector<std::string> cells;   // as printed, worked out by hand
    std::vector<std::string> bounds;  // clearance_at_least, _at_most, hold_at_least, _at_most
  };
  AnalysisAnswer closed =
      answer(Verdict::Undodgeable, Method::Exact, {true, -1.0, false, true}, {true, 0, true, 0}, 0.5);
  closed.closedFrame = 36000;
  closed.frames = 36000;
  AnalysisAnswer tight =
      answer(Verdict::Dodgeable, Method::Search, {true, 10.0625, false, false, 63.9375}, {true, 59, false, 60}, 1234.5);
  tight.clearance.closesFrame = 7;
  tight.frames = 600;
  std::vector<Row> rows = {
      {"a.xml",
       {true, false, "",
        answer(Verdict::Dodgeable, Method::Exact, {true, 0.0, false, true, 0.0}, {true, 1, true, 1}, 0.01)},
       {"a.xml", "dodgeable", "3600", "exact", "0", "1", "—", "0.01"},
       {"0", "0", "1", "1"}},
      {"boss/very_long_name_of_a_pattern.xml",
       {true, false, "", tight},
       {"boss/very_long_name_of_a_pattern.xml", "dodgeable", "600", "search", "10.0625 to 63.9375", "59 to 60", "7",
        "1234.50"},
       {"10.0625", "63.9375", "59", "60"}},
      {"c.xml",
       {true, false, "", answer(Verdict::Dodgeable, Method::Exact, {true, 100.0, true, true}, {true, 60, true, -1}, 2)},
       {"c.xml", "dodgeable", "3600", "exact", "at least 100", "at least 60", "—", "2.00"},
       {"100", "", "60", ""}},
      {"d.xml",
       {true, false, "",
        answer(Verdict::NotFound, Method::Search, {true, -1.0, false, false, 63.9375}, {true, 0, false, 60}, 3)},
       {"d.xml", "not found", "3600", "search", "at most 63.9375", "at most 60", "—", "3.00"},
       {"", "63.9375", "", "60"}},
      {"e.xml",
       {true, false, "", closed},
       {"e.xml", "undodgeable", "36000", "exact", "none", "none", "36000", "0.50"},
       {"", "", "0", "0"}},
      {"f.xml",
       {true, false, "",
        answer(Verdict::Dodgeable, Method::Search, {true, 63.9375, false, false}, {true, 1, false, -1}, 0)},
       {"f.xml", "dodgeable", "3600", "search", "at least 63.9375", "at least 1", "—", "0.00"},
       {"63.9375", "", "1", ""}},
      {"g.xml",
       {true, false, "", answer(Verdict::Dodgeable, Method::Exact, {}, {}, 0)},
       {"g.xml", "dodgeable", "3600", "exact", "—", "—", "—", "0.00"},
       {"", "", "", ""}},
      {"弾幕.xml",
       {true, true, "patterns/弾幕.xml:3: unknown element <bogus>", {}},
       {"弾幕.xml", "error", "patterns/弾幕.xml:3: unknown element <bogus>"},
       {"", "", "", ""}},
  };
  const std::vector<std::size_t> widths = TableWidths(CellWidth("boss/very_long_name_of_a_pattern.xml"), 36000);
  // Two spaces between columns: 36 + 2 = 38, + 11 + 2 = 51, + 6 + 2 = 59, + 6 + 2 = 67,
  // + 18 + 2 = 87, + 13 + 2 = 102, + 14 + 2 = 118.
  const std::size_t starts[] = {0, 38, 51, 59, 67, 87, 102, 118};
  const std::string heading = TableLine(TableHeadings("file"), widths);
  const std::vector<std::string> headings = TableHeadings("file");
  for (std::size_t k = 0; k < headings.size(); ++k) EXPECT_TRUE(CellAt(heading, starts[k], headings[k])) << k;
  for (const Row& r : rows) {
    const std::vector<std::string> cells = BatchRowCells(r.name, r.row);
    ASSERT_EQ(cells, r.cells) << r.name;
    const std::string line = TableLine(cells, widths);
    for (std::size_t k = 0; k < cells.size(); ++k)
      EXPECT_TRUE(CellAt(line, starts[k], cells[k])) << r.name << " column " << k << ": '" << line << "'";

    // The CSV keeps the text cells and adds the bounds as bare numbers, empty when unknown.
    const std::vector<std::string> csv = BatchCsvCells(r.name, r.row);
    ASSERT_EQ(csv.size(), CsvHeadings("file").size() + 1) << r.name;
    if (r.row.failed) {
      EXPECT_EQ(csv[1], "error");
      EXPECT_EQ(csv.back(), r.row.error);
    } else {
      EXPECT_EQ(csv[2], cells[2]);
      EXPECT_EQ(csv[4], cells[4] == "—" ? "" : cells[4]);
      EXPECT_EQ(csv[7], cells[5] == "—" ? "" : cells[5]);
    }
    const std::size_t numeric[] = {5, 6, 8, 9};
    for (std::size_t k = 0; k < 4; ++k) {
      const std::string& cell = csv[numeric[k]];
      EXPECT_EQ(cell, r.bounds[k]) << r.name << " " << CsvHeadings("file")[numeric[k]];
      if (cell.empty()) continue;
      char* end = nullptr;
      const double value = std::strtod(cell.c_str(), &end);
      EXPECT_EQ(*end, '\0') << cell << " is not a bare number";
      EXPECT_EQ(value, std::strtod(r.bounds[k].c_str(), nullptr));
    }
  }

  // A rank table: the same columns after a rank column as wide as its widest rank.
  const std::vector<std::size_t> rankWidths = TableWidths(CellWidth("0.125"), 36000);
  const std::string rankHeading = TableLine(TableHeadings("rank"), rankWidths);
  for (const Row& r : rows) {
    if (r.row.failed) continue;
    std::vector<std::string> cells = BatchRowCells("0.125", r.row);
    const std::string line = TableLine(cells, rankWidths);
    // 5 + 2 = 7 for the verdict, then as above less 31.
    const std::size_t rankStarts[] = {0, 7, 20, 28, 36, 56, 71, 87};
    for (std::size_t k = 0; k < cells.size(); ++k) {
      EXPECT_TRUE(CellAt(line, rankStarts[k], cells[k])) << "rank column " << k << ": '" << line << "'";
      EXPECT_TRUE(CellAt(rankHeading, rankStarts[k], TableHeadings("rank")[k])) << k;
    }
  }
}

TEST(AnalysisTable, CsvQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvRecord({"a", "", "b c"}), "a,,b c\r\n");
  EXPECT_EQ(CsvRecord({"x,y", "say \"hi\"", "two\nlines", "cr\r"}),
            "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\"\r\n");
}

TEST(AnalysisTable, CsvPutsEachBoundBesideItsMeasure) {
  EXPECT_EQ(
      CsvHeadings("file"),
      (std::vector<std::string>{"file", "verdict", "frames", "method", "clearance", "clearance_at_least",
                                "clearance_at_most", "hold", "hold_at_least", "hold_at_most", "tightest frame",
                                "seconds"}));
  struct Case {
    ClearanceAnswer clearance;
    HoldAnswer hold;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      // Not measured: empty cells, never "—".
      {ClearanceAnswer{}, HoldAnswer{}, {"dodgeable", "3600", "search", "", "", "", "", "", "", "", "0.50"}},
      // Exact: both bounds are the figure; the tops of the ranges have no upper bound, and a
      // clearance of "none" no figure at all, while a hold proven none is 0 frames.
      {{true, 16.3125, false, true, 16.3125},
       {true, 7, true, 7},
       {"dodgeable", "3600", "search", "16.3125", "16.3125", "16.3125", "7", "7", "7", "", "0.50"}},
      {{true, 100.0, true, true},
       {true, 60, true, -1},
       {"dodgeable", "3600", "search", "at least 100", "100", "", "at least 60", "60", "", "", "0.50"}},
      {{true, -1.0, false, true},
       {true, 0, true, 0},
       {"dodgeable", "3600", "search", "none", "", "", "none", "0", "0", "", "0.50"}},
      // Brackets and upper bounds alone.
      {{true, 9.5, false, false, 16.25},
       {true, 6, false, 25},
       {"dodgeable", "3600", "search", "9.5 to 16.25", "9.5", "16.25", "6 to 25", "6", "25", "", "0.50"}},
      {{true, -1.0, false, false, 16.25},
       {true, 0, false, 25},
       {"dodgeable", "3600", "search", "at most 16.25", "", "16.25", "at most 25", "", "25", "", "0.50"}},
      // The way found alone; and nothing found, nothing proven: unknown, not 0.
      {{true, 3.5, false, false},
       {true, 3, false, -1},
       {"dodgeable", "3600", "search", "at least 3.5", "3.5", "", "at least 3", "3", "", "", "0.50"}},
      {{true, -1.0, false, false},
       {true, 0, false, -1},
       {"dodgeable", "3600", "search", "none", "", "", "none", "", "", "", "0.50"}},
  };
  for (const Case& c : cases) {
    AnalysisAnswer a = Answered(Verdict::Dodgeable, Method::Search);
    a.seconds = 0.5;
    a.frames = 3600;
    a.clearance = c.clearance;
    a.hold = c.hold;
    EXPECT_EQ(AnswerCsvCells(a), c.cells) << c.clearance.hitbox << " " << c.clearance.atMost;
  }
}

TEST(AnalysisTable, ClosedByTheBulletsThatDoNotAimIsAProof) {
  struct Case {
    Verdict verdict;
    Method method;
    bool closedByFixed;
    const char* text;
    bool proven;
  };
  const Case cases[] = {
      {Verdict::Dodgeable, Method::Exact, false, "dodgeable (proven: the exact method)", true},
      {Verdict::Dodgeable, Method::Search, false,
       "dodgeable (a way through found by search; bullets aim at the player)", false},
      {Verdict::Undodgeable, Method::Exact, false, "undodgeable (proven: the exact method)", true},
      {Verdict::Undodgeable, Method::Search, true,
       "undodgeable (proven: the bullets that do not aim close the field by frame 212)", true},
      {Verdict::NotFound, Method::Search, false,
       "no way found within the budget (not a proof; bullets aim at the player)", false},
      // A way in hand outranks a flag that only an undodgeable answer may carry.
      {Verdict::Dodgeable, Method::Search, true, "dodgeable (a way through found by search; bullets aim at the player)",
       false},
  };
  for (const Case& c : cases) {
    AnalysisAnswer a = Answered(c.verdict, c.method);
    a.closedFrame = c.verdict == Verdict::Undodgeable ? 212 : 0;
    a.closedByFixed = c.closedByFixed;
    EXPECT_EQ(VerdictText(a), c.text);
    const std::string fixed = c.closedByFixed && c.verdict == Verdict::Undodgeable ? "true" : "false";
    const std::string proven = c.proven ? "true" : "false";
    const std::string document = AnalysisJson(a, "p.xml", 1, 0.5, 1.0, ContactRadii{2.0, 4.0});
    EXPECT_NE(document.find("\n  \"proven\": " + proven + ",\n"), std::string::npos) << c.text;
    EXPECT_NE(document.find("\n  \"closedByFixed\": " + fixed + ",\n"), std::string::npos) << c.text;
    EXPECT_NE(document.find("\n  \"answer\": \"" + std::string(c.text) + "\",\n"), std::string::npos) << c.text;
    const std::string fields = AnswerJsonFields(a);
    EXPECT_NE(fields.find("\"proven\": " + proven + ","), std::string::npos) << c.text;
    EXPECT_NE(fields.find("\"closedByFixed\": " + fixed + ","), std::string::npos) << c.text;
  }

  // The document with the field closed by the bullets that do not aim, whole.
  AnalysisAnswer closed = Answered(Verdict::Undodgeable, Method::Search);
  closed.frames = 600;
  closed.closedFrame = 212;
  closed.aimedFrame = 30;
  closed.closedByFixed = true;
  closed.clearance = ClearanceAnswer{true, -1.0, false, false, 5.5};
  closed.hold = HoldAnswer{true, 0, false, 12};
  closed.seconds = 0.25;
  closed.bullets = {3, 4};
  EXPECT_EQ(AnalysisJson(closed, "p.xml", 7, 0.5, 1.0, ContactRadii{2.0, 4.0}),
            "{\n"
            "  \"pattern\": \"p.xml\",\n"
            "  \"seed\": 7, \"rank\": 0.5, \"speedScale\": 1,\n"
            "  \"hitbox\": 2, \"bulletRadius\": 4,\n"
            "  \"verdict\": \"undodgeable\",\n"
            "  \"method\": \"search\",\n"
            "  \"proven\": true,\n"
            "  \"answer\": \"undodgeable (proven: the bullets that do not aim close the field by frame 212)\",\n"
            "  \"frames\": 600,\n"
            "  \"closedFrame\": 212,\n"
            "  \"closedByFixed\": true,\n"
            "  \"witnessFrames\": null,\n"
            "  \"aimedFrame\": 30,\n"
            "  \"clearance\": {\"hitbox\": null, \"atMost\": 5.5, \"proven\": false, \"closes\": null},\n"
            "  \"hold\": {\"frames\": 0, \"atMost\": 12, \"proven\": false},\n"
            "  \"seconds\": 0.25,\n"
            "  \"perFrame\": {\n"
            "    \"area\": null,\n"
            "    \"bullets\": [3,4]\n"
            "  }\n}\n");
  // Its row: undodgeable, the search's method, the upper bounds alone, where it closed.
  EXPECT_EQ(AnswerCells(closed),
            (std::vector<std::string>{"undodgeable", "600", "search", "at most 5.5", "at most 12", "212", "0.25"}));
  // And a table that holds it is proven undodgeable: exit 1, even beside an unsettled answer.
  TableTally tally;
  Tally(tally, Answered(Verdict::NotFound, Method::Search));
  Tally(tally, closed);
  EXPECT_EQ(TableExitCode(tally), 1);
}

TEST(AnalysisTable, TheReportPictureSaysTheBounds) {
  AnalysisAnswer a = Answered(Verdict::Undodgeable, Method::Exact);
  a.closedFrame = 338;
  a.frames = 338;
  // The span heads the title: 338 frames at 60 a second are 5.63 s.
  EXPECT_EQ(AnswerPicture(a, "p.xml").title,
            "frames 1\u2013338 (5.6 s): undodgeable (proven: the exact method), closed from frame 338");
  EXPECT_EQ(AnswerPicture(a, "p.xml").measures, "");
  // The frame is in the verdict's own words once, and the measures are the line's.
  a.method = Method::Search;
  a.closedByFixed = true;
  a.clearance = ClearanceAnswer{true, 9.5, false, false, 16.25};
  a.hold = HoldAnswer{true, 0, false, 25};
  a.frames = 36000;
  const ReportPicture picture = AnswerPicture(a, "p.xml");
  EXPECT_EQ(picture.title,
            "frames 1\u201336,000 (600.0 s): undodgeable (proven: the bullets that do not aim close the field by "
            "frame 338)");
  EXPECT_EQ(picture.measures, "clearance 9.5 to 16.25 px, longest hold at most 25 frames");
  EXPECT_EQ(picture.subtitle, "p.xml");
}

TEST(AnalysisTable, ExitCodeOfATable) {
  // 2 if any file could not be read, else 1 if any is proven undodgeable, else 3 if any is
  // unsettled, else 0; each case adds one outcome over the one before.
  struct Case {
    std::vector<Verdict> verdicts;
    bool unreadable;
    int code;
  };
  const Case cases[] = {
      {{}, false, 0},
      {{Verdict::Dodgeable, Verdict::Dodgeable}, false, 0},
      {{Verdict::Dodgeable, Verdict::NotFound}, false, 3},
      {{Verdict::NotFound, Verdict::Undodgeable, Verdict::Dodgeable}, false, 1},
      {{Verdict::Undodgeable}, true, 2},
      {{Verdict::Dodgeable}, true, 2},
  };
  for (const Case& c : cases) {
    TableTally tally;
    tally.unreadable = c.unreadable;
    for (const Verdict v : c.verdicts) Tally(tally, Answered(v, Method::Exact));
    EXPECT_EQ(TableExitCode(tally), c.code) << c.verdicts.size() << " answers, unreadable " << c.unreadable;
  }
}

TEST(AnalysisTable, AnAnswerCrossesThePipeWhole) {
  AnalysisAnswer a = Answered(Verdict::Undodgeable, Method::Search);
  a.frames = 36000;
  a.closedFrame = 1447;
  a.aimedFrame = 100;
  a.searchedFrames = 1446;
  a.seconds = 0.1 + 0.2;  // not a short decimal: it must come back to the bit
  a.closedByFixed = true;
  // The bounds differ from the figures, so that a field read into the wrong place shows.
  a.clearance = ClearanceAnswer{true, 15.9375, false, true, 0.1 + 0.7, 161, 320.5, 199.25, 300, 190, 341, 210};
  a.hold = HoldAnswer{true, 17, true, 23};
  AnalysisAnswer back;
  std::string error;
  bool failed = true;
  ASSERT_TRUE(DecodeBatchOutcome(EncodeBatchAnswer(a), back, error, failed));
  EXPECT_FALSE(failed);
  EXPECT_EQ(back.verdict, Verdict::Undodgeable);
  EXPECT_EQ(back.method, Method::Search);
  EXPECT_EQ(back.frames, 36000);
  EXPECT_EQ(back.closedFrame, 1447);
  EXPECT_EQ(back.aimedFrame, 100);
  EXPECT_EQ(back.searchedFrames, 1446);
  EXPECT_TRUE(back.closedByFixed);
  EXPECT_EQ(back.seconds, a.seconds);
  EXPECT_TRUE(back.clearance.measured);
  EXPECT_EQ(back.clearance.hitbox, 15.9375);
  EXPECT_FALSE(back.clearance.atTop);
  EXPECT_TRUE(back.clearance.proven);
  EXPECT_EQ(back.clearance.atMost, a.clearance.atMost);
  EXPECT_EQ(back.clearance.closesFrame, 161);
  EXPECT_EQ(back.clearance.closesX, 320.5);
  EXPECT_EQ(back.clearance.closesY, 199.25);
  EXPECT_EQ(back.clearance.regionLeft, 300);
  EXPECT_EQ(back.clearance.regionTop, 190);
  EXPECT_EQ(back.clearance.regionRight, 341);
  EXPECT_EQ(back.clearance.regionBottom, 210);
  EXPECT_EQ(back.hold.frames, 17);
  EXPECT_TRUE(back.hold.measured);
  EXPECT_TRUE(back.hold.proven);
  EXPECT_EQ(back.hold.atMost, 23);

  ASSERT_TRUE(DecodeBatchOutcome(EncodeBatchError("b.xml:3: unknown element <bogus>"), back, error, failed));
  EXPECT_TRUE(failed);
  EXPECT_EQ(error, "b.xml:3: unknown element <bogus>");
  // A child that died half-way through its line is not an answer.
  const std::string whole = EncodeBatchAnswer(a);
  EXPECT_FALSE(DecodeBatchOutcome(whole.substr(0, whole.size() / 2), back, error, failed));
  EXPECT_FALSE(DecodeBatchOutcome("", back, error, failed));
  EXPECT_FALSE(DecodeBatchOutcome("answer 7 0 1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0", back, error, failed));
}

}  // namespace
