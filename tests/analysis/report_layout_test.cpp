// The report picture's texts, read from the layout the picture is drawn with: each inside the
// picture, none over another, the way, the field's border, the marks or the plots' frames; a
// long title wrapped, a long subtitle shortened from its start, and the tightest place's
// label beside its marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/outputs/answer_picture.h"
#include "analysis/run/analysis_run.h"
#include "platform/report/report_image.h"

namespace {

// A line as the picture strokes it, from (x0, y0) to (x1, y1), `half` its half-width.
struct Stroke {
  double x0, y0, x1, y1, half;
  const char* what;
};

// The field starts 44 rows down the picture; the screen's pixel (x, y) has its centre at
// (x + 0.5, y + 44.5) there.
constexpr double Top = 44.0;

double PointBoxDistance(double x, double y, const ReportText& t) {
  const double dx = std::max({t.left - x, 0.0, x - t.right});
  const double dy = std::max({t.top - y, 0.0, y - t.bottom});
  return std::hypot(dx, dy);
}

// The distance between a segment and a text's ink box: 0 when they meet. Sampled every
// 1/8 px along the segment, which is finer than any margin asked of it below.
double StrokeDistance(const Stroke& s, const ReportText& t) {
  const double length = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
  const int steps = std::max(1, static_cast<int>(std::ceil(length * 8)));
  double nearest = 1e9;
  for (int i = 0; i <= steps; ++i) {
    const double f = static_cast<double>(i) / steps;
    nearest = std::min(nearest, PointBoxDistance(s.x0 + (s.x1 - s.x0) * f, s.y0 + (s.y1 - s.y0) * f, t));
  }
  return nearest;
}

void AddBox(std::vector<Stroke>& strokes, double l, double t, double r, double b, double half, const char* what) {
  strokes.push_back({l, t, r, t, half, what});
  strokes.push_back({r, t, r, b, half, what});
  strokes.push_back({r, b, l, b, half, what});
  strokes.push_back({l, b, l, t, half, what});
}

// Everything the picture strokes, worked out from the picture's record and the program's
// fixed geometry, not from the layout.
std::vector<Stroke> Strokes(const ReportPicture& p) {
  std::vector<Stroke> strokes;
  // The border: a 1 px line through 80.5 .. 560.5 across and 80.5 .. 400.5 down the screen.
  AddBox(strokes, 80.5, Top + 80.5, 560.5, Top + 400.5, 0.5, "the field's border");
  // The way, 1.5 px wide, and the circle of radius 4 round its end, as the box it fills.
  for (std::size_t i = 1; i < p.pathX.size(); ++i)
    strokes.push_back(
        {p.pathX[i - 1] + 0.5, p.pathY[i - 1] + Top + 0.5, p.pathX[i] + 0.5, p.pathY[i] + Top + 0.5, 0.75, "the way"});
  if (!p.pathX.empty()) {
    const double x = p.pathX.back() + 0.5, y = p.pathY.back() + Top + 0.5;
    AddBox(strokes, x - 4, y - 4, x + 4, y + 4, 0.75, "the way's end");
  }
  // The tightest place: its box 1.5 px outside the region's pixels, a cross 6 px each way.
  if (p.tightest) {
    AddBox(strokes, p.tightLeft - 1.5, p.tightTop + Top - 1.5, p.tightRight + 1.5, p.tightBottom + Top + 1.5, 0.5,
           "the tightest box");
    const double x = p.tightX + 0.5, y = p.tightY + Top + 0.5;
    strokes.push_back({x - 6, y, x + 6, y, 0.5, "the cross"});
    strokes.push_back({x, y - 6, x, y + 6, 0.5, "the cross"});
  }
  // The plots' frames: x 60.5 to 580.5, from 16.5 rows into their panel, 152 high; the
  // field's plot panel starts at 524, the curve's at 724.
  AddBox(strokes, 60.5, 540.5, 580.5, 692.5, 0.5, "the plot's frame");
  if (!p.curveRanks.empty()) AddBox(strokes, 60.5, 740.5, 580.5, 892.5, 0.5, "the curve's frame");
  return strokes;
}

bool Overlap(const ReportText& a, const ReportText& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Draws the picture and checks every text of its layout; returns the layout.
ReportLayout CheckedLayout(const ReportPicture& p, const std::string& name) {
  std::vector<std::uint8_t> png;
  std::string error;
  ReportLayout layout;
  EXPECT_TRUE(RenderReportPng(p, png, error, &layout)) << error;
  EXPECT_EQ(layout.width, 640) << name;
  EXPECT_EQ(layout.height, p.curveRanks.empty() ? 724 : 924) << name;
  const std::vector<Stroke> strokes = Strokes(p);
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    const ReportText& t = layout.texts[i];
    const std::string which = name + ": '" + t.text + "'";
    EXPECT_LT(t.left, t.right) << which;
    EXPECT_GE(t.left, 0.0) << which;
    EXPECT_GE(t.top, 0.0) << which;
    EXPECT_LE(t.right, layout.width) << which;
    EXPECT_LE(t.bottom, layout.height) << which;
    for (std::size_t j = i + 1; j < layout.texts.size(); ++j)
      EXPECT_FALSE(Overlap(t, layout.texts[j])) << which << " over '" << layout.texts[j].text << "'";
    // Clear of every line by more than its half-width and the half pixel that smoothing
    // spreads it by, and a text on a dark box (the label over the heat) by its box's 1 px too.
    for (const Stroke& s : strokes)
      EXPECT_GT(StrokeDistance(s, t), s.half + 0.5 + (t.backed ? 1.0 : 0.0)) << which << " touches " << s.what;
  }
  return layout;
}

const ReportText* Find(const ReportLayout& layout, const std::string& text) {
  for (const ReportText& t : layout.texts)
    if (t.text == text) return &t;
  return nullptr;
}

// The tightest place's label: beside its marks inside the border, or under the border when
// no place beside them is clear.
void CheckLabel(const ReportPicture& p, const ReportLayout& layout, const std::string& name) {
  const ReportText* label = nullptr;
  for (const ReportText& t : layout.texts)
    if (t.text.rfind("hitbox", 0) == 0) label = &t;
  ASSERT_NE(label, nullptr) << name;
  EXPECT_EQ(label->text, p.tightLabel) << name << ": a label of this length fits whole";
  if (layout.labelUnderField) {
    EXPECT_GT(label->top, Top + 401) << name;
    return;
  }
  // Inside the border's line (81 .. 560 across, 81 .. 400 down the screen).
  EXPECT_GE(label->left, 81) << name;
  EXPECT_LE(label->right, 560) << name;
  EXPECT_GE(label->top, Top + 81) << name;
  EXPECT_LE(label->bottom, Top + 400) << name;
  // Beside the marks: its box within 60 px of the region's box.
  const double dx = std::max({p.tightLeft - label->right, 0.0, label->left - p.tightRight});
  const double dy = std::max({p.tightTop + Top - label->bottom, 0.0, label->top - (p.tightBottom + Top)});
  EXPECT_LT(std::hypot(dx, dy), 60.0) << name << ": the label is " << dx << ", " << dy << " px from its marks";
}

// The heat over the player's box and a short plot, as the analysis gives them.
ReportPicture Field() {
  ReportPicture p;
  p.left = 88;
  p.top = 88;
  p.width = 465;
  p.height = 305;
  p.heat.assign(static_cast<std::size_t>(p.width) * p.height, 1);
  for (int i = 0; i < 300; ++i) {
    p.area.push_back(100000.0 - i);
    p.bullets.push_back(i % 40);
  }
  p.title = "dodgeable (proven: the exact method)";
  p.subtitle = "boss.xml  seed 1, rank 0.50, speed scale 1.00";
  p.measures = "clearance 20.8125 px (proven), longest hold at least 60 frames (proven)";
  return p;
}

void Tight(ReportPicture& p, int left, int top, int right, int bottom, const std::string& label) {
  p.tightest = true;
  p.tightLeft = left;
  p.tightTop = top;
  p.tightRight = right;
  p.tightBottom = bottom;
  p.tightX = (left + right) / 2;
  p.tightY = (top + bottom) / 2;
  p.tightLabel = label;
}

TEST(AnalysisReport, ALongPathTitleAndSummaryStayInsideThePicture) {
  ReportPicture p = Field();
  const std::string path = "/home/someone/projects/a_shooting_game/patterns/stage_four/the_final_boss/" +
                           std::string(120, 'x') + "/my_very_long_boss_pattern_name_for_stage_two.xml";
  p.subtitle = path + "  seed 1, rank 0.50, speed scale 1.00";
  p.title =
      "undodgeable (proven: the bullets that do not aim close the field by frame 338), closed from frame 338 "
      "when the second wave of the boss's spiral arms meets the first one, and then goes on for a while longer "
      "so that two lines cannot hold it";
  p.measures =
      "clearance at least 8.5 px (the way found), longest hold at least 60 frames (the way found), and "
      "a third measure long enough that two lines cannot hold the whole of this summary at all";
  Tight(p, 300, 200, 320, 215, "hitbox 8.5625: the way is hit here, frame 389");
  const ReportLayout layout = CheckedLayout(p, "long texts");
  CheckLabel(p, layout, "long texts");

  // The title wraps between words onto a second line, and that line is shortened with "…".
  std::vector<std::string> title;
  for (const ReportText& t : layout.texts)
    if (t.size == 14) title.push_back(t.text);
  ASSERT_EQ(title.size(), 2u);
  EXPECT_EQ(p.title.rfind(title[0] + " ", 0), 0u) << title[0];
  EXPECT_TRUE(title[1].ends_with("…")) << title[1];
  EXPECT_NE(p.title.find(" " + title[1].substr(0, title[1].size() - std::string("…").size())), std::string::npos)
      << title[1];
  // The subtitle keeps its end, the file name and the settings, and loses its start to "…".
  const ReportText* subtitle = nullptr;
  for (const ReportText& t : layout.texts)
    if (t.size == 11 && t.top < Top + 40) subtitle = &t;
  ASSERT_NE(subtitle, nullptr);
  ASSERT_EQ(subtitle->text.rfind("…", 0), 0u) << subtitle->text;
  const std::string kept = subtitle->text.substr(std::string("…").size());
  EXPECT_TRUE(p.subtitle.ends_with(kept)) << kept;
  EXPECT_NE(kept.find("my_very_long_boss_pattern_name_for_stage_two.xml  seed 1, rank 0.50, speed scale 1.00"),
            std::string::npos)
      << kept;
  // The summary takes two lines over the field, the second cut with "…".
  std::vector<std::string> measures;
  for (const ReportText& t : layout.texts)
    if (t.size == 12) measures.push_back(t.text);
  ASSERT_EQ(measures.size(), 2u);
  EXPECT_EQ(p.measures.rfind(measures[0] + " ", 0), 0u) << measures[0];
  EXPECT_TRUE(measures[1].ends_with("…"));

  // Short texts stay whole on one line each.
  const ReportLayout plain = CheckedLayout(Field(), "short texts");
  EXPECT_NE(Find(plain, Field().title), nullptr);
  EXPECT_NE(Find(plain, Field().subtitle), nullptr);
  EXPECT_NE(Find(plain, Field().measures), nullptr);
}

TEST(AnalysisReport, TheLabelKeepsClearOfAWayThroughItsMarks) {
  // The way crosses the tightest box and runs along above and under it, through the places a
  // label would take first: it must go elsewhere beside the box.
  ReportPicture p = Field();
  Tight(p, 300, 200, 312, 210, "hitbox 43.6875: the way is hit here, frame 389");
  const int way[][2] = {{100, 385}, {100, 190}, {520, 190}, {520, 220}, {100, 220},
                        {100, 205}, {540, 205}, {540, 180}, {306, 180}, {306, 250}};
  for (const auto& point : way) {
    p.pathX.push_back(point[0]);
    p.pathY.push_back(point[1]);
  }
  const ReportLayout layout = CheckedLayout(p, "a way through the marks");
  CheckLabel(p, layout, "a way through the marks");
  EXPECT_FALSE(layout.labelUnderField);

  // A way that leaves no room anywhere in the field: lines 8 px apart from top to bottom.
  // The label goes under the border, whole.
  ReportPicture full = Field();
  Tight(full, 300, 200, 312, 210, "hitbox 43.6875: the way is hit here, frame 389");
  for (int y = 84; y <= 396; y += 8) {
    full.pathX.push_back((y / 8) % 2 == 0 ? 84 : 556);
    full.pathY.push_back(y);
    full.pathX.push_back((y / 8) % 2 == 0 ? 556 : 84);
    full.pathY.push_back(y);
  }
  const ReportLayout under = CheckedLayout(full, "a way over the whole field");
  EXPECT_TRUE(under.labelUnderField);
  CheckLabel(full, under, "a way over the whole field");
}

TEST(AnalysisReport, ARankCurveLabelAtTheRightEdgeStaysInside) {
  // The region in the field's top right-hand corner, as on the curve's report that ran off
  // the picture, with the curve's panel under it.
  ReportPicture p = Field();
  Tight(p, 540, 86, 552, 96, "hitbox 43.6875: the way is hit here, frame 2");
  p.pathX = {320, 546};
  p.pathY = {380, 92};
  for (int i = 0; i <= 10; ++i) {
    p.curveRanks.push_back(i / 10.0);
    p.curveClearance.push_back(i < 8 ? 40.0 - 4 * i : -1.0);
    p.curveClearanceAtMost.push_back(i < 8 ? 44.0 - 4 * i : -1.0);
    p.curveDodgeable.push_back(i < 8 ? 1 : 0);
  }
  const ReportLayout layout = CheckedLayout(p, "rank curve");
  CheckLabel(p, layout, "rank curve");
  EXPECT_NE(Find(layout, "rank 0 to 1; bars reach the proven upper bound"), nullptr);
}

TEST(AnalysisReport, TheSpiralsLabelDoesNotCrossTheBorder) {
  // The region at the bottom of the player's box, a few pixels from the border's corner.
  ReportPicture corner = Field();
  Tight(corner, 546, 389, 552, 392, "hitbox 20.875: closes in frame 710");
  const ReportLayout layout = CheckedLayout(corner, "corner");
  CheckLabel(corner, layout, "corner");

  // And the spirals themselves, analysed with the heat the report draws.
  ProgramOptions options;
  options.lastFrame = 240;
  AnalysisRequest request;
  request.heat = true;
  const AnalysisAnswer answer = AnalyzePattern(options, request);
  const ReportPicture spirals = AnswerPicture(answer, "the spirals, angle step 0.3, speed 3");
  ASSERT_TRUE(spirals.tightest) << "the clearance is measured and closes one step above";
  ASSERT_FALSE(spirals.pathX.empty());
  const ReportLayout real = CheckedLayout(spirals, "the spirals");
  CheckLabel(spirals, real, "the spirals");
}

}  // namespace
