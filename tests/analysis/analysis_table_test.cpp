// A table's rows: the cells an answer prints, CSV quoting and columns, the exit code of many
// answers, the verdict in words, the JSON and the picture's words, and an answer sent back by a
// child and read again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/outputs/answer_picture.h"
#include "analysis/tables/analysis_batch.h"
#include "analysis/tables/analysis_table.h"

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
  closed.seconds = 1.234;
  EXPECT_EQ(AnswerCells(closed), (std::vector<std::string>{"undodgeable", "exact", "—", "—", "338", "1.23"}));

  // Proven figures print bare; the search's and the top of the range are lower bounds; a
  // proven upper bound makes a bracket with the way found, or stands alone.
  struct Case {
    double hitbox;
    bool atTop, proven;
    double atMost;
    const char* cell;
  };
  for (const Case& c : {Case{16.0, false, true, 16.0, "16"}, Case{2.0625, false, true, 2.0625, "2.0625"},
                        Case{-1.0, false, true, -1.0, "none"}, Case{64.0, true, true, -1.0, "at least 64"},
                        Case{3.5, false, false, -1.0, "at least 3.5"}, Case{9.5, false, false, 16.25, "9.5 to 16.25"},
                        Case{-1.0, false, false, 16.25, "at most 16.25"}, Case{12.0, false, false, 12.0, "12"},
                        Case{-1.0, false, false, -1.0, "none"}}) {
    AnalysisAnswer a = Answered(Verdict::Dodgeable, Method::Exact);
    a.clearance.measured = true;
    a.clearance.hitbox = c.hitbox;
    a.clearance.atTop = c.atTop;
    a.clearance.proven = c.proven;
    a.clearance.atMost = c.atMost;
    EXPECT_EQ(AnswerCells(a)[2], c.cell) << c.hitbox << " " << c.atMost;
    EXPECT_EQ(AnswerCells(a)[4], "—") << "a dodgeable answer closes nowhere until the clearance says where";
  }
  AnalysisAnswer held = Answered(Verdict::Dodgeable, Method::Search);
  held.hold = HoldAnswer{true, 12, false};
  EXPECT_EQ(AnswerCells(held)[1], "search");
  EXPECT_EQ(AnswerCells(held)[3], "at least 12");
  held.hold.proven = true;
  EXPECT_EQ(AnswerCells(held)[3], "12");
  // 60 frames is the top of the range tried: a player may hold longer still.
  held.hold.frames = 60;
  EXPECT_EQ(AnswerCells(held)[3], "at least 60");
  held.hold.frames = 59;
  EXPECT_EQ(AnswerCells(held)[3], "59");
  held.hold.frames = 0;
  EXPECT_EQ(AnswerCells(held)[3], "none");
  for (const auto& [hold, cell] :
       {std::pair{HoldAnswer{true, 6, false, 25}, "6 to 25"}, std::pair{HoldAnswer{true, 0, false, 25}, "at most 25"},
        std::pair{HoldAnswer{true, 9, false, 9}, "9"}, std::pair{HoldAnswer{true, 60, false, -1}, "at least 60"}}) {
    held.hold = hold;
    EXPECT_EQ(AnswerCells(held)[3], cell) << hold.frames << " " << hold.atMost;
  }
  // Once measured, the tightest frame is where the set closes one step above the clearance,
  // even for an answer that closed elsewhere at the given radii.
  closed.clearance.measured = true;
  closed.clearance.hitbox = 1.5;
  closed.clearance.proven = true;
  closed.clearance.closesFrame = 200;
  EXPECT_EQ(AnswerCells(closed)[4], "200");
  EXPECT_EQ(AnswerCells(Answered(Verdict::NotFound, Method::Search))[0], "not found");
}

TEST(AnalysisTable, LinesPadByCharactersNotBytes) {
  // "—" is three bytes but one character wide: the next column still starts at column 6.
  EXPECT_EQ(CellWidth("—"), 1u);
  EXPECT_EQ(TableLine({"—", "x", "end"}, {5, 2}), "—      x   end");
  EXPECT_EQ(TableLine({"abcdef", "x"}, {3}), "abcdef  x");  // a long cell pushes, never cuts
}

TEST(AnalysisTable, CsvQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvRecord({"a", "", "b c"}), "a,,b c\r\n");
  EXPECT_EQ(CsvRecord({"x,y", "say \"hi\"", "two\nlines", "cr\r"}),
            "\"x,y\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\"\r\n");
}

TEST(AnalysisTable, CsvPutsEachUpperBoundBesideItsMeasure) {
  EXPECT_EQ(CsvHeadings("file"),
            (std::vector<std::string>{"file", "verdict", "method", "clearance", "clearance_at_most", "hold",
                                      "hold_at_most", "tightest frame", "seconds"}));
  struct Case {
    ClearanceAnswer clearance;
    HoldAnswer hold;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      // Not measured: empty cells, never "—".
      {ClearanceAnswer{}, HoldAnswer{}, {"dodgeable", "search", "", "", "", "", "", "0.50"}},
      // Exact: the upper bound is the figure; the tops of the ranges and "none" have none.
      {{true, 16.3125, false, true, 16.3125},
       {true, 7, true, 7},
       {"dodgeable", "search", "16.3125", "16.3125", "7", "7", "", "0.50"}},
      {{true, 64.0, true, true},
       {true, 60, true, -1},
       {"dodgeable", "search", "at least 64", "", "at least 60", "", "", "0.50"}},
      {{true, -1.0, false, true}, {true, 0, true, 0}, {"dodgeable", "search", "none", "", "none", "0", "", "0.50"}},
      // Brackets and upper bounds alone.
      {{true, 9.5, false, false, 16.25},
       {true, 6, false, 25},
       {"dodgeable", "search", "9.5 to 16.25", "16.25", "6 to 25", "25", "", "0.50"}},
      {{true, -1.0, false, false, 16.25},
       {true, 0, false, 25},
       {"dodgeable", "search", "at most 16.25", "16.25", "at most 25", "25", "", "0.50"}},
      // The way found alone.
      {{true, 3.5, false, false},
       {true, 3, false, -1},
       {"dodgeable", "search", "at least 3.5", "", "at least 3", "", "", "0.50"}},
  };
  for (const Case& c : cases) {
    AnalysisAnswer a = Answered(Verdict::Dodgeable, Method::Search);
    a.seconds = 0.5;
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
            (std::vector<std::string>{"undodgeable", "search", "at most 5.5", "at most 12", "212", "0.25"}));
  // And a table that holds it is proven undodgeable: exit 1, even beside an unsettled answer.
  TableTally tally;
  Tally(tally, Answered(Verdict::NotFound, Method::Search));
  Tally(tally, closed);
  EXPECT_EQ(TableExitCode(tally), 1);
}

TEST(AnalysisTable, TheReportPictureSaysTheBounds) {
  AnalysisAnswer a = Answered(Verdict::Undodgeable, Method::Exact);
  a.closedFrame = 338;
  EXPECT_EQ(AnswerPicture(a, "p.xml").title, "undodgeable (proven: the exact method), closed from frame 338");
  EXPECT_EQ(AnswerPicture(a, "p.xml").measures, "");
  // The frame is in the verdict's own words once, and the measures are the line's.
  a.method = Method::Search;
  a.closedByFixed = true;
  a.clearance = ClearanceAnswer{true, 9.5, false, false, 16.25};
  a.hold = HoldAnswer{true, 0, false, 25};
  const ReportPicture picture = AnswerPicture(a, "p.xml");
  EXPECT_EQ(picture.title, "undodgeable (proven: the bullets that do not aim close the field by frame 338)");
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
