// The analysis report as a picture: the field with a heat map of the bullets' hit zones,
// the way through or the last region the player could still reach, and under it the
// reachable area and the bullet count against the frame. Drawn with cairo, given as PNG
// bytes. Used by src/analysis/ only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReportPicture {
  // The positions the player's centre can take: a box of width x height whole pixels whose
  // top-left is (left, top) on the 640 x 480 screen.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::int32_t> heat;    // per position, row by row: hit zones over it, summed over frames
  std::vector<std::uint8_t> region;  // per position: 1 inside the last region reachable; empty for none
  std::vector<int> pathX;            // the way through, frame 0 first; empty for none
  std::vector<int> pathY;
  std::vector<double> area;     // per frame from frame 1: positions reachable; empty when not known
  std::vector<double> bullets;  // per frame from frame 1
  // Where it is tightest: one step above the clearance, the last region reachable (its
  // bounding box and centre, on the screen) before the frame it closes in, with a label.
  bool tightest = false;
  int tightLeft = 0, tightTop = 0, tightRight = 0, tightBottom = 0;
  double tightX = 0.0, tightY = 0.0;
  std::string tightLabel;
  std::string title;            // the verdict; a long one wraps onto a second line
  std::string subtitle;         // the pattern and settings; a long one loses its start to "…"
  std::string measures;  // the clearance and the hold in words, over the field (two lines at most); empty for none
  // A rank curve (empty for none), drawn in a panel of its own under the rest: per rank, the
  // clearance (NaN when not measured, -1 for none), its proven upper bound (-1 when none is
  // known) and whether it is dodgeable.
  std::vector<double> curveRanks;
  std::vector<double> curveClearance;
  std::vector<double> curveClearanceAtMost;
  std::vector<std::uint8_t> curveDodgeable;
};

// One text as the picture draws it: the string (already shortened or one line of a wrapped
// text), its size in pixels, its colour, its baseline's start, and the box its ink covers,
// all in the picture's pixels.
struct ReportText {
  std::string text;
  double size = 0.0;
  double red = 1.0, green = 1.0, blue = 1.0;
  double x = 0.0, y = 0.0;
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
  bool backed = false;  // over the heat map: drawn on a dark box 1 px larger than its ink
};

struct ReportLayout {
  int width = 0;
  int height = 0;
  std::vector<ReportText> texts;
  // The tightest place's label could not be put beside its marks, and went under the field.
  bool labelUnderField = false;
};

// False with a one-line reason when cairo fails. `layout`, when given, receives where every
// text was drawn.
bool RenderReportPng(const ReportPicture& picture, std::vector<std::uint8_t>& png, std::string& error,
                     ReportLayout* layout = nullptr);
