// The report picture's texts: measured, fitted to their room, and the label of the tightest
// place put where nothing else is drawn.
#include "platform/report/report_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace report {
namespace {

const char* const Ellipsis = "…";
// The room a text keeps from the picture's edges.
constexpr double EdgeRoom = 4.0;

struct Box {
  double left, top, right, bottom;
};

cairo_text_extents_t Extents(cairo_t* cr, double size, const std::string& text) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e;
}

// How far right of its start a text's ink reaches.
double Width(cairo_t* cr, double size, const std::string& text) {
  const cairo_text_extents_t e = Extents(cr, size, text);
  return std::max(e.x_advance, e.x_bearing + e.width);
}

ReportText Placed(cairo_t* cr, const std::string& text, double size, double x, double y, const double (&rgb)[3]) {
  const cairo_text_extents_t e = Extents(cr, size, text);
  ReportText t;
  t.text = text;
  t.size = size;
  t.red = rgb[0];
  t.green = rgb[1];
  t.blue = rgb[2];
  t.x = x;
  t.y = y;
  t.left = x + std::min(0.0, e.x_bearing);
  t.right = x + std::max(e.x_advance, e.x_bearing + e.width);
  t.top = y + e.y_bearing;
  t.bottom = y + e.y_bearing + e.height;
  return t;
}

// The starts of the text's characters (UTF-8), and its length last.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(text.size());
  return starts;
}

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == ',' || text.back() == ';')) text.pop_back();
  return text;
}

// The text, or its longest start that fits `room` with "…" after it.
std::string FitEnd(cairo_t* cr, double size, const std::string& text, double room) {
  if (Width(cr, size, text) <= room) return text;
  const std::vector<std::size_t> starts = CharacterStarts(text);
  // The fitting prefixes are those up to some length: find the longest by halving.
  std::size_t low = 0, high = starts.size() - 1;
  while (low < high) {
    const std::size_t mid = (low + high + 1) / 2;
    if (Width(cr, size, TrimEnd(text.substr(0, starts[mid])) + Ellipsis) <= room) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return TrimEnd(text.substr(0, starts[low])) + Ellipsis;
}

// The text, or "…" and its longest end that fits `room`: a path keeps its file name and the
// settings after it.
std::string FitStart(cairo_t* cr, double size, const std::string& text, double room) {
  if (Width(cr, size, text) <= room) return text;
  const std::vector<std::size_t> starts = CharacterStarts(text);
  std::size_t low = 0, high = starts.size() - 1;  // the first character kept
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (Width(cr, size, Ellipsis + text.substr(starts[mid])) <= room) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return Ellipsis + text.substr(starts[low]);
}

// The text in lines of at most `room`, broken between words, at most `lines` of them; the
// last shortened with "…" when the text goes on.
std::vector<std::string> Wrap(cairo_t* cr, double size, const std::string& text, double room, int lines) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size() && static_cast<int>(out.size()) < lines) {
    if (static_cast<int>(out.size()) == lines - 1) {
      out.push_back(FitEnd(cr, size, text.substr(at), room));
      break;
    }
    // The most words that fit; a single word too long for the line is shortened.
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    for (;;) {
      if (end == text.size()) break;
      std::size_t next = text.find(' ', end + 1);
      if (next == std::string::npos) next = text.size();
      if (Width(cr, size, text.substr(at, next - at)) > room) break;
      end = next;
    }
    out.push_back(FitEnd(cr, size, text.substr(at, end - at), room));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return out;
}

// What the field draws that a label must keep clear of, on a grid of the field's pixels:
// the way, its end's circle, the box and the cross of the tightest place. Asked about
// rectangles through a table of sums over the marked pixels.
struct Obstacles {
  std::vector<std::uint8_t> marked = std::vector<std::uint8_t>(static_cast<std::size_t>(PictureWidth) * FieldHeight);
  std::vector<std::int32_t> sums;
};

std::size_t SumIndex(int x, int y) { return static_cast<std::size_t>(y) * (PictureWidth + 1) + x; }

void MarkBox(Obstacles& o, double left, double top, double right, double bottom) {
  const int l = std::clamp(static_cast<int>(std::floor(left)), 0, PictureWidth - 1);
  const int r = std::clamp(static_cast<int>(std::ceil(right)), 0, PictureWidth - 1);
  const int t = std::clamp(static_cast<int>(std::floor(top)), 0, FieldHeight - 1);
  const int b = std::clamp(static_cast<int>(std::ceil(bottom)), 0, FieldHeight - 1);
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) o.marked[static_cast<std::size_t>(y) * PictureWidth + x] = 1;
}

// A line, `reach` each way from its centre line: squares stamped every half pixel along it.
void MarkLine(Obstacles& o, double x0, double y0, double x1, double y1, double reach) {
  const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(x1 - x0, y1 - y0) * 2.0)));
  for (int i = 0; i <= steps; ++i) {
    const double x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
    MarkBox(o, x - reach, y - reach, x + reach, y + reach);
  }
}

void SumMarks(Obstacles& o) {
  o.sums.assign(static_cast<std::size_t>(PictureWidth + 1) * (FieldHeight + 1), 0);
  for (int y = 0; y < FieldHeight; ++y)
    for (int x = 0; x < PictureWidth; ++x)
      o.sums[SumIndex(x + 1, y + 1)] = o.marked[static_cast<std::size_t>(y) * PictureWidth + x] +
                                       o.sums[SumIndex(x, y + 1)] + o.sums[SumIndex(x + 1, y)] - o.sums[SumIndex(x, y)];
}

// Whether any pixel the box touches is marked (after SumMarks).
bool HitsMarks(const Obstacles& o, const Box& box) {
  const int l = std::clamp(static_cast<int>(std::floor(box.left)), 0, PictureWidth);
  const int r = std::clamp(static_cast<int>(std::ceil(box.right)), 0, PictureWidth);
  const int t = std::clamp(static_cast<int>(std::floor(box.top)), 0, FieldHeight);
  const int b = std::clamp(static_cast<int>(std::ceil(box.bottom)), 0, FieldHeight);
  return o.sums[SumIndex(r, b)] - o.sums[SumIndex(l, b)] - o.sums[SumIndex(r, t)] + o.sums[SumIndex(l, t)] != 0;
}

// The room a label keeps from a line, beyond the line's own width.
constexpr double Clear = 2.0;

// Where the tightest place's label goes, in the field's pixels: the box of its ink nearest
// the marks, above, under, right or left of them (or inside a large box), that stays inside
// the border and touches nothing drawn; false when there is none.
bool PlaceLabel(const ReportPicture& p, double width, double height, Box& placed) {
  Obstacles obstacles;
  if (!p.pathX.empty()) {
    for (std::size_t i = 1; i < p.pathX.size(); ++i)
      MarkLine(obstacles, p.pathX[i - 1] + 0.5, p.pathY[i - 1] + 0.5, p.pathX[i] + 0.5, p.pathY[i] + 0.5, 0.75 + Clear);
    const double ex = p.pathX.back() + 0.5, ey = p.pathY.back() + 0.5;
    MarkBox(obstacles, ex - 4.75 - Clear, ey - 4.75 - Clear, ex + 4.75 + Clear, ey + 4.75 + Clear);
  }
  // The box's outline runs through tightLeft - 1.5 .. tightRight + 1.5, the cross 6 px each
  // way from the centre's pixel centre.
  const double bl = p.tightLeft - 1.5, bt = p.tightTop - 1.5, br = p.tightRight + 1.5, bb = p.tightBottom + 1.5;
  const double reach = 0.5 + Clear;
  MarkLine(obstacles, bl, bt, br, bt, reach);
  MarkLine(obstacles, br, bt, br, bb, reach);
  MarkLine(obstacles, br, bb, bl, bb, reach);
  MarkLine(obstacles, bl, bb, bl, bt, reach);
  const double cx = p.tightX + 0.5, cy = p.tightY + 0.5;
  MarkLine(obstacles, cx - 6, cy, cx + 6, cy, reach);
  MarkLine(obstacles, cx, cy - 6, cx, cy + 6, reach);
  SumMarks(obstacles);

  // The marks' bounds, and the inside of the border with the label's room from its line.
  const Box marks{std::min(bl, cx - 6) - 0.5, std::min(bt, cy - 6) - 0.5, std::max(br, cx + 6) + 0.5,
                  std::max(bb, cy + 6) + 0.5};
  const Box inside{BorderLeft + 1.0 + Clear, BorderTop + 1.0 + Clear, BorderRight - Clear, BorderBottom - Clear};
  struct Candidate {
    double score;
    Box box;
  };
  std::vector<Candidate> candidates;
  const auto add = [&](double score, double left, double top) {
    const Box box{left, top, left + width, top + height};
    if (box.left < inside.left || box.top < inside.top || box.right > inside.right || box.bottom > inside.bottom)
      return;
    candidates.push_back({score, box});
  };
  const double middleY = (marks.top + marks.bottom) / 2 - height / 2;
  for (const double gap : {3.0, 5.0, 8.0, 12.0, 18.0, 26.0, 36.0, 50.0, 70.0, 100.0}) {
    // Along the sides, nearest first: left-aligned with the marks above and under them,
    // level with their middle beside them.
    for (double left = marks.left - width; left <= marks.right; left += 2.0) {
      const double slide = std::fabs(left - marks.left) * 0.05;
      add(gap + slide, left, marks.top - gap - height);
      add(gap + slide + 0.5, left, marks.bottom + gap);
    }
    for (double top = marks.top - height; top <= marks.bottom; top += 2.0) {
      const double slide = std::fabs(top - middleY) * 0.05;
      add(gap + slide + 1.0, marks.right + gap, top);
      add(gap + slide + 1.5, marks.left - gap - width, top);
    }
  }
  // Inside a box large enough to hold it, under its top edge.
  for (double top = marks.top + 3; top + height <= marks.bottom - 3; top += 4.0)
    for (double left = marks.left + 3; left + width <= marks.right - 3; left += 4.0)
      add(200.0 + (top - marks.top) * 0.05 + (left - marks.left) * 0.05, left, top);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  for (const Candidate& c : candidates) {
    if (HitsMarks(obstacles, c.box)) continue;
    placed = c.box;
    return true;
  }
  return false;
}

const double White[3] = {1.0, 1.0, 1.0};
const double Grey[3] = {0.7, 0.7, 0.7};
const double Magenta[3] = {1.0, 0.2, 1.0};
const double AreaBlue[3] = {0.3, 0.8, 1.0};
const double BulletOrange[3] = {1.0, 0.6, 0.2};

double Largest(const std::vector<double>& values) {
  double largest = 0.0;
  for (const double v : values) largest = std::max(largest, v);
  return largest;
}

// Over the field: the title (two lines at most), the subtitle, and the measures (two lines
// at most) just above the border, in the band where nothing else is drawn.
void LayOutHeader(cairo_t* cr, const ReportPicture& p, ReportLayout& out) {
  const double right = PictureWidth - EdgeRoom;
  double y = 18;
  for (const std::string& line : Wrap(cr, 14, p.title, right - 8, 2)) {
    out.texts.push_back(Placed(cr, line, 14, 8, y, White));
    y += 17;
  }
  out.texts.push_back(Placed(cr, FitStart(cr, 11, p.subtitle, right - 8), 11, 8, y + 1, Grey));
  if (p.measures.empty()) return;
  const double x = BorderLeft + 4;
  // Two measures that do not fit one line go one a line, when each fits its own.
  std::vector<std::string> lines = Wrap(cr, 12, p.measures, right - x, 2);
  const std::size_t comma = p.measures.rfind(", ");
  if (lines.size() > 1 && comma != std::string::npos && Width(cr, 12, p.measures.substr(0, comma + 1)) <= right - x &&
      Width(cr, 12, p.measures.substr(comma + 2)) <= right - x)
    lines = {p.measures.substr(0, comma + 1), p.measures.substr(comma + 2)};
  double baseline = TitleHeight + BorderTop - 14 - 15.0 * static_cast<double>(lines.size() - 1);
  for (const std::string& line : lines) {
    out.texts.push_back(Placed(cr, line, 12, x, baseline, White));
    baseline += 15;
  }
}

// The tightest place's label beside its marks, or, where no place beside them is clear,
// under the field's border.
void LayOutLabel(cairo_t* cr, const ReportPicture& p, ReportLayout& out) {
  const double right = PictureWidth - EdgeRoom;
  const std::string text = FitEnd(cr, 11, p.tightLabel, BorderRight - BorderLeft - 2 * (1.0 + Clear) - 2);
  const cairo_text_extents_t e = Extents(cr, 11, text);
  Box box{};
  if (PlaceLabel(p, std::max(e.x_advance, e.x_bearing + e.width) - std::min(0.0, e.x_bearing), e.height, box)) {
    out.texts.push_back(
        Placed(cr, text, 11, box.left - std::min(0.0, e.x_bearing), TitleHeight + box.top - e.y_bearing, Magenta));
    out.texts.back().backed = true;
    return;
  }
  out.labelUnderField = true;
  const double x = BorderLeft + 4;
  out.texts.push_back(
      Placed(cr, FitEnd(cr, 11, p.tightLabel, right - x), 11, x, TitleHeight + BorderBottom + 34, Magenta));
}

// Under the field's border: what the colours mean.
void LayOutLegend(cairo_t* cr, const ReportPicture& p, ReportLayout& out) {
  const double x = BorderLeft + 4, room = PictureWidth - EdgeRoom - x;
  if (p.tightest)
    out.texts.push_back(Placed(cr, FitEnd(cr, 11, "magenta: where it is tightest, one step above the clearance", room),
                               11, x, TitleHeight + 456, Magenta));
  const char* legend =
      p.pathX.empty() ? (p.region.empty() ? "heat: bullet hit zones over each position, summed over the frames"
                                          : "heat: hit zones summed over the frames; cyan: the last region reachable")
                      : "heat: hit zones summed over the frames; green: the way through, circled at its end";
  out.texts.push_back(Placed(cr, FitEnd(cr, 11, legend, room), 11, x, TitleHeight + 470, Grey));
}

// The area and bullets plot's figures and words, around its frame.
void LayOutPlot(cairo_t* cr, const ReportPicture& p, ReportLayout& out) {
  const double y0 = PlotTop + PlotGap, x0 = PlotLeft, w = PlotWidth, h = PlotInner;
  const double right = PictureWidth - EdgeRoom;
  char label[96];
  if (!p.area.empty()) {
    // Right-aligned against the frame, so that a long figure grows away from it.
    std::snprintf(label, sizeof label, "%.0f", Largest(p.area));
    out.texts.push_back(Placed(cr, label, 10, std::max(EdgeRoom, x0 - 4 - Width(cr, 10, label)), y0 + 10, AreaBlue));
  }
  std::snprintf(label, sizeof label, "%.0f", Largest(p.bullets));
  out.texts.push_back(Placed(cr, label, 10, x0 + w + 4, y0 + 10, BulletOrange));
  const ReportText area =
      Placed(cr, p.area.empty() ? "reachable area: not known for a search" : "reachable area (pixels)", 11, x0,
             y0 + h + 16, AreaBlue);
  out.texts.push_back(area);
  const double bulletsX = std::max(x0 + 260, area.right + 16);
  out.texts.push_back(
      Placed(cr, FitEnd(cr, 11, "bullets on the field", right - bulletsX), 11, bulletsX, y0 + h + 16, BulletOrange));
  std::snprintf(label, sizeof label, "frame 1 to %zu", std::max(p.area.size(), p.bullets.size()));
  out.texts.push_back(Placed(cr, label, 10, x0, y0 + h + 30, Grey));
}

// The rank curve's axis figures and words, around its frame.
void LayOutCurve(cairo_t* cr, const ReportPicture& p, ReportLayout& out) {
  const double y0 = PictureHeight + PlotGap, x0 = PlotLeft, h = PlotInner;
  const double room = PictureWidth - EdgeRoom - x0;
  bool measured = false, bounded = false;
  for (std::size_t i = 0; i < p.curveRanks.size(); ++i) {
    const double c = i < p.curveClearance.size() ? p.curveClearance[i] : NAN;
    if (std::isnan(c)) continue;
    measured = true;
    if (i < p.curveClearanceAtMost.size() && p.curveClearanceAtMost[i] >= 0) bounded = true;
  }
  out.texts.push_back(Placed(cr, "100", 10, 4, y0 + 10, Grey));
  out.texts.push_back(Placed(cr, "0", 10, 4, y0 + h, Grey));
  out.texts.push_back(Placed(cr,
                             FitEnd(cr, 11,
                                    measured ? "clearance (hitbox radius, px) against rank; red: no longer dodgeable"
                                             : "clearance not measured; ticks: blue dodgeable, red no longer dodgeable",
                                    room),
                             11, x0, y0 + h + 16, Grey));
  char label[160];
  std::snprintf(label, sizeof label, bounded ? "rank %g to %g; bars reach the proven upper bound" : "rank %g to %g",
                p.curveRanks.front(), p.curveRanks.back());
  out.texts.push_back(Placed(cr, FitEnd(cr, 10, label, room), 10, x0, y0 + h + 30, Grey));
}

}  // namespace

ReportLayout LayOutReport(cairo_t* cr, const ReportPicture& picture) {
  ReportLayout out;
  out.width = PictureWidth;
  out.height = PictureHeight + (picture.curveRanks.empty() ? 0 : CurveHeight);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  LayOutHeader(cr, picture, out);
  if (picture.tightest) LayOutLabel(cr, picture, out);
  LayOutLegend(cr, picture, out);
  LayOutPlot(cr, picture, out);
  if (!picture.curveRanks.empty()) LayOutCurve(cr, picture, out);
  return out;
}

}  // namespace report
