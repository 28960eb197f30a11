// Where the report picture's texts go: each measured with the picture's own font, shortened
// with "…" or wrapped where it would leave its room, and the tightest place's label put
// beside its marks, clear of the way, the field's border and the marks. Used by
// report_image.cpp only, which draws the texts where this puts them.
#pragma once

#include <cairo.h>

#include "platform/report/report_image.h"

namespace report {

constexpr int PictureWidth = 640;
constexpr int TitleHeight = 44;  // the rows above the field: the field's (0, 0) is at (0, 44)
constexpr int FieldHeight = 480;
constexpr int PlotTop = TitleHeight + FieldHeight;
constexpr int PlotHeight = 200;
constexpr int PictureHeight = PlotTop + PlotHeight;
constexpr int CurveHeight = 200;
// The field's border on the screen, as the program draws it: a 1-pixel line through the
// pixel centres 80.5 and 560.5 across, 80.5 and 400.5 down.
constexpr double BorderLeft = 80.0;
constexpr double BorderTop = 80.0;
constexpr double BorderRight = 560.0;
constexpr double BorderBottom = 400.0;
// The plots' frames: from x 60 to 580, 16 rows under the top of their panel, 152 rows high.
constexpr double PlotLeft = 60.0;
constexpr double PlotWidth = PictureWidth - 120.0;
constexpr double PlotGap = 16.0;
constexpr double PlotInner = PlotHeight - 48.0;

// The texts of the picture (with a rank curve when it has one), in the picture's pixels.
ReportLayout LayOutReport(cairo_t* cr, const ReportPicture& picture);

}  // namespace report
