// The report picture, drawn with cairo.
#include "platform/report/report_image.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int PictureWidth = 640;
constexpr int TitleHeight = 44;
constexpr int FieldHeight = 480;
constexpr int PlotTop = TitleHeight + FieldHeight;
constexpr int PlotHeight = 200;
constexpr int PictureHeight = PlotTop + PlotHeight;
constexpr int CurveHeight = 200;
// The top of the clearance axis: the hitbox radii the clearance is sought among.
constexpr double ClearanceTop = 64.0;
// The field's border on the screen, as the program draws it.
constexpr double BorderLeft = 80.0;
constexpr double BorderTop = 80.0;
constexpr double BorderRight = 560.0;
constexpr double BorderBottom = 400.0;

// Black through red and yellow to white, for a share of the hottest place (0 to 1).
void HeatColour(double share, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
  const double v = std::sqrt(std::clamp(share, 0.0, 1.0));  // so that rare zones still show
  r = static_cast<std::uint8_t>(255.0 * std::min(1.0, v * 2.5));
  g = static_cast<std::uint8_t>(255.0 * std::clamp(v * 2.5 - 1.0, 0.0, 1.0));
  b = static_cast<std::uint8_t>(255.0 * std::clamp(v * 2.5 - 2.0, 0.0, 1.0));
}

// The heat map and the region as an image of the box, one pixel a position.
cairo_surface_t* FieldImage(const ReportPicture& p) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return image;
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::int32_t hottest = 1;
  for (const std::int32_t h : p.heat) hottest = std::max(hottest, h);
  for (int y = 0; y < p.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < p.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
      std::uint8_t r = 0, g = 0, b = 0;
      if (i < p.heat.size()) HeatColour(static_cast<double>(p.heat[i]) / hottest, r, g, b);
      if (i < p.region.size() && p.region[i] != 0) {
        // The last region reachable, in cyan over the heat.
        r = static_cast<std::uint8_t>(r / 3);
        g = static_cast<std::uint8_t>(std::min(255, g / 3 + 170));
        b = static_cast<std::uint8_t>(std::min(255, b / 3 + 200));
      }
      row[x] = 0xFF000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
    }
  }
  cairo_surface_mark_dirty(image);
  return image;
}

void Text(cairo_t* cr, double x, double y, double size, const std::string& text) {
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// A series as a line over the plot, scaled to its own largest value.
void PlotSeries(cairo_t* cr, const std::vector<double>& values, double x0, double y0, double w, double h) {
  if (values.empty()) return;
  double largest = 1.0;
  for (const double v : values) largest = std::max(largest, v);
  const double n = static_cast<double>(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double x = x0 + w * (static_cast<double>(i) + 0.5) / n;
    const double y = y0 + h - h * values[i] / largest;
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_stroke(cr);
}

double Largest(const std::vector<double>& values) {
  double largest = 0.0;
  for (const double v : values) largest = std::max(largest, v);
  return largest;
}

void Draw(cairo_t* cr, const ReportPicture& p) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 1, 1, 1);
  Text(cr, 8, 18, 14, p.title);
  cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
  Text(cr, 8, 36, 11, p.subtitle);
  // Over the field, above its border, where nothing else is drawn.
  cairo_set_source_rgb(cr, 1, 1, 1);
  if (!p.measures.empty()) Text(cr, BorderLeft + 4, TitleHeight + BorderTop - 14, 12, p.measures);

  // 1. The field at the screen's own scale, the heat map over the player's box.
  cairo_save(cr);
  cairo_translate(cr, 0, TitleHeight);
  cairo_surface_t* field = FieldImage(p);
  cairo_set_source_surface(cr, field, p.left, p.top);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_surface_destroy(field);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, BorderLeft + 0.5, BorderTop + 0.5, BorderRight - BorderLeft, BorderBottom - BorderTop);
  cairo_stroke(cr);
  // 2. The way through, start to end.
  if (!p.pathX.empty()) {
    cairo_set_source_rgb(cr, 0.2, 1.0, 0.3);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, p.pathX[0] + 0.5, p.pathY[0] + 0.5);
    for (std::size_t i = 1; i < p.pathX.size(); ++i) cairo_line_to(cr, p.pathX[i] + 0.5, p.pathY[i] + 0.5);
    cairo_stroke(cr);
    cairo_arc(cr, p.pathX.back() + 0.5, p.pathY.back() + 0.5, 4, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  // 3. Where it is tightest: the box of the last region, a cross on its centre, the label.
  if (p.tightest) {
    cairo_set_source_rgb(cr, 1.0, 0.2, 1.0);
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, p.tightLeft - 1.5, p.tightTop - 1.5, p.tightRight - p.tightLeft + 3,
                    p.tightBottom - p.tightTop + 3);
    cairo_stroke(cr);
    cairo_move_to(cr, p.tightX - 6 + 0.5, p.tightY + 0.5);
    cairo_line_to(cr, p.tightX + 6 + 0.5, p.tightY + 0.5);
    cairo_move_to(cr, p.tightX + 0.5, p.tightY - 6 + 0.5);
    cairo_line_to(cr, p.tightX + 0.5, p.tightY + 6 + 0.5);
    cairo_stroke(cr);
    // Above the box, or under it when the box is at the top of the field.
    const double labelY = p.tightTop - 6 > BorderTop + 12 ? p.tightTop - 6 : p.tightBottom + 16;
    const double labelX = std::clamp(static_cast<double>(p.tightLeft), 4.0, 400.0);
    Text(cr, labelX, labelY, 11, p.tightLabel);
  }
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
  Text(cr, 84, TitleHeight + 470, 11,
       p.pathX.empty() ? (p.region.empty() ? "heat: bullet hit zones over each position, summed over the frames"
                                           : "heat: hit zones summed over the frames; cyan: the last region reachable")
                       : "heat: hit zones summed over the frames; green: the way through, circled at its end");
  if (p.tightest) {
    cairo_set_source_rgb(cr, 1.0, 0.2, 1.0);
    Text(cr, 84, TitleHeight + 456, 11, "magenta: where it is tightest, one step above the clearance");
  }

  // 3. Under the field: the area reachable and the bullets on the field against the frame.
  const double x0 = 60, y0 = PlotTop + 16, w = PictureWidth - 120, h = PlotHeight - 48;
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, w, h);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.2);
  char label[96];
  cairo_set_source_rgb(cr, 0.3, 0.8, 1.0);
  PlotSeries(cr, p.area, x0, y0, w, h);
  std::snprintf(label, sizeof label, "%.0f", Largest(p.area));
  if (!p.area.empty()) Text(cr, 4, y0 + 10, 10, label);
  Text(cr, x0, y0 + h + 16, 11, p.area.empty() ? "reachable area: not known for a search" : "reachable area (pixels)");
  cairo_set_source_rgb(cr, 1.0, 0.6, 0.2);
  PlotSeries(cr, p.bullets, x0, y0, w, h);
  std::snprintf(label, sizeof label, "%.0f", Largest(p.bullets));
  Text(cr, x0 + w + 4, y0 + 10, 10, label);
  Text(cr, x0 + 260, y0 + h + 16, 11, "bullets on the field");
  cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
  std::snprintf(label, sizeof label, "frame 1 to %zu", std::max(p.area.size(), p.bullets.size()));
  Text(cr, x0, y0 + h + 30, 10, label);
}

// 4. With a rank curve, under the rest: the clearance against rank, a dot per rank (red
// where it is no longer dodgeable, a cross at 0 where no hitbox gets through), and a bar up
// to a cap at the proven upper bound where one is known.
void DrawCurve(cairo_t* cr, const ReportPicture& p) {
  const double x0 = 60, y0 = PictureHeight + 16, w = PictureWidth - 120, h = CurveHeight - 48;
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, w, h);
  cairo_stroke(cr);
  const double first = p.curveRanks.front(), last = p.curveRanks.back();
  const double span = last > first ? last - first : 1.0;
  bool measured = false;
  bool bounded = false;
  const auto height = [&](double value) { return y0 + h - h * std::min(value, ClearanceTop) / ClearanceTop; };
  for (std::size_t i = 0; i < p.curveRanks.size(); ++i) {
    const double x = p.curveRanks.size() == 1 ? x0 + w / 2 : x0 + w * (p.curveRanks[i] - first) / span;
    const bool dodgeable = i < p.curveDodgeable.size() && p.curveDodgeable[i] != 0;
    if (dodgeable) {
      cairo_set_source_rgb(cr, 0.3, 0.8, 1.0);
    } else {
      cairo_set_source_rgb(cr, 1.0, 0.25, 0.2);
    }
    const double c = i < p.curveClearance.size() ? p.curveClearance[i] : NAN;
    if (std::isnan(c)) {
      // Not measured: a bar on the axis, 3 px wide on whole pixels, still shows the verdict.
      cairo_rectangle(cr, std::floor(x) - 1, y0 + h - 12, 3, 12);
      cairo_fill(cr);
      continue;
    }
    measured = true;
    const double upper = i < p.curveClearanceAtMost.size() ? p.curveClearanceAtMost[i] : -1.0;
    if (upper >= 0) {
      // From the dot, or from the axis when no way was found, up to the cap.
      bounded = true;
      cairo_set_line_width(cr, 1.5);
      cairo_move_to(cr, x, c < 0 ? y0 + h : height(c));
      cairo_line_to(cr, x, height(upper));
      cairo_move_to(cr, x - 4, height(upper));
      cairo_line_to(cr, x + 4, height(upper));
      cairo_stroke(cr);
      cairo_set_line_width(cr, 1.0);
      if (c < 0) continue;
    }
    if (c < 0) {
      cairo_move_to(cr, x - 3, y0 + h - 3);
      cairo_line_to(cr, x + 3, y0 + h + 3);
      cairo_move_to(cr, x - 3, y0 + h + 3);
      cairo_line_to(cr, x + 3, y0 + h - 3);
      cairo_stroke(cr);
      continue;
    }
    cairo_arc(cr, x, height(c), 2.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  char label[96];
  cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
  Text(cr, 4, y0 + 10, 10, "64");
  Text(cr, 4, y0 + h, 10, "0");
  Text(cr, x0, y0 + h + 16, 11,
       measured ? "clearance (hitbox radius, px) against rank; red: no longer dodgeable"
                : "clearance not measured; ticks: blue dodgeable, red no longer dodgeable");
  std::snprintf(label, sizeof label, bounded ? "rank %g to %g; bars reach the proven upper bound" : "rank %g to %g",
                first, last);
  Text(cr, x0, y0 + h + 30, 10, label);
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool RenderReportPng(const ReportPicture& picture, std::vector<std::uint8_t>& png, std::string& error) {
  png.clear();
  const bool curve = !picture.curveRanks.empty();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, PictureWidth, PictureHeight + (curve ? CurveHeight : 0));
  cairo_t* cr = cairo_create(surface);
  Draw(cr, picture);
  if (curve) DrawCurve(cr, picture);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, Append, &png);
  cairo_surface_destroy(surface);
  // The picture is drawn once, after the platform has stopped: cairo's font caches and the
  // default fontconfig set-up they loaded (the platform's text keeps its own) are released
  // rather than left to the process's end.
  cairo_debug_reset_static_data();
  FcFini();
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cairo could not draw the report: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}
