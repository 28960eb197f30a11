// The report picture, drawn with cairo.
#include "platform/report/report_image.h"

#include "platform/report/report_layout.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace report;

// The top of the clearance axis: the hitbox radii the clearance is sought among.
constexpr double ClearanceTop = 100.0;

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

void Draw(cairo_t* cr, const ReportPicture& p) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);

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
  // 3. Where it is tightest: the box of the last region and a cross on its centre (the
  // label is the layout's).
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
  }
  cairo_restore(cr);

  // 4. Under the field: the area reachable and the bullets on the field against the frame.
  const double x0 = PlotLeft, y0 = PlotTop + PlotGap, w = PlotWidth, h = PlotInner;
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, w, h);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.2);
  cairo_set_source_rgb(cr, 0.3, 0.8, 1.0);
  PlotSeries(cr, p.area, x0, y0, w, h);
  cairo_set_source_rgb(cr, 1.0, 0.6, 0.2);
  PlotSeries(cr, p.bullets, x0, y0, w, h);
}

// Every text where the layout put it, over the rest.
void DrawTexts(cairo_t* cr, const ReportLayout& layout) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (const ReportText& t : layout.texts) {
    if (t.backed) {
      cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
      cairo_rectangle(cr, t.left - 1, t.top - 1, t.right - t.left + 2, t.bottom - t.top + 2);
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, t.red, t.green, t.blue);
    cairo_set_font_size(cr, t.size);
    cairo_move_to(cr, t.x, t.y);
    cairo_show_text(cr, t.text.c_str());
  }
}

// 5. With a rank curve, under the rest: the clearance against rank, a dot per rank (red
// where it is no longer dodgeable, a cross at 0 where no hitbox gets through), and a bar up
// to a cap at the proven upper bound where one is known.
void DrawCurve(cairo_t* cr, const ReportPicture& p) {
  const double x0 = PlotLeft, y0 = PictureHeight + PlotGap, w = PlotWidth, h = PlotInner;
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, w, h);
  cairo_stroke(cr);
  const double first = p.curveRanks.front(), last = p.curveRanks.back();
  const double span = last > first ? last - first : 1.0;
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
    const double upper = i < p.curveClearanceAtMost.size() ? p.curveClearanceAtMost[i] : -1.0;
    if (upper >= 0) {
      // From the dot, or from the axis when no way was found, up to the cap.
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
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool RenderReportPng(const ReportPicture& picture, std::vector<std::uint8_t>& png, std::string& error,
                     ReportLayout* layout) {
  png.clear();
  const bool curve = !picture.curveRanks.empty();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, PictureWidth, PictureHeight + (curve ? CurveHeight : 0));
  cairo_t* cr = cairo_create(surface);
  const ReportLayout texts = LayOutReport(cr, picture);
  Draw(cr, picture);
  if (curve) DrawCurve(cr, picture);
  DrawTexts(cr, texts);
  if (layout != nullptr) *layout = texts;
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
