// A table's rows: the cells an answer prints, CSV quoting, the exit code of many answers,
// and an answer sent back by a child and read again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

  // Proven figures print bare; the search's and the top of the range are lower bounds.
  struct Case {
    double hitbox;
    bool atTop, proven;
    const char* cell;
  };
  for (const Case& c : {Case{16.0, false, true, "16"}, Case{2.0625, false, true, "2.0625"},
                        Case{-1.0, false, true, "none"}, Case{64.0, true, true, "at least 64"},
                        Case{3.5, false, false, "at least 3.5"}}) {
    AnalysisAnswer a = Answered(Verdict::Dodgeable, Method::Exact);
    a.clearance.measured = true;
    a.clearance.hitbox = c.hitbox;
    a.clearance.atTop = c.atTop;
    a.clearance.proven = c.proven;
    EXPECT_EQ(AnswerCells(a)[2], c.cell) << c.hitbox;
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
  a.clearance = ClearanceAnswer{true, 15.9375, false, true, 161, 320.5, 199.25, 300, 190, 341, 210};
  a.hold = HoldAnswer{true, 17, true};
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
  EXPECT_EQ(back.seconds, a.seconds);
  EXPECT_TRUE(back.clearance.measured);
  EXPECT_EQ(back.clearance.hitbox, 15.9375);
  EXPECT_FALSE(back.clearance.atTop);
  EXPECT_TRUE(back.clearance.proven);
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
