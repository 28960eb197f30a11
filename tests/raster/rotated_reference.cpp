// The per-pixel reference of the rotated draw, shared by the raster tests.
#include "raster/rotated_reference.h"

#include <cmath>
#include <cstdint>

using std::int64_t;

// Applies the rule pixel by pixel: the sample at each pixel's centre, in half pixels from the
// centre corner (x, y), turned back by the angle with cos and sin quantised to 20 fraction bits.
Picture ReferenceDraw(Picture picture, int x, int y, double scale, double angle, const Image& image, bool transparent,
                      bool mirrored) {
  const double one = 1 << 20;
  const int64_t c = std::llround(std::cos(angle) * one / scale);
  const int64_t s = std::llround(std::sin(angle) * one / scale);
  // No pixel further than this from the centre can sample inside the image.
  const double reach = c == 0 && s == 0 ? 1e9 : (image.width + image.height) * scale + 4;
  for (int py = 0; py < ScreenHeight; ++py) {
    if (std::fabs(py - static_cast<double>(y)) > reach) continue;
    for (int px = 0; px < ScreenWidth; ++px) {
      if (std::fabs(px - static_cast<double>(x)) > reach) continue;
      const int64_t dx = 2 * (int64_t{px} - x) + 1;
      const int64_t dy = 2 * (int64_t{py} - y) + 1;
      // Shifting a negative value right rounds down, as the rule's floor does.
      int64_t tx = (dx * c + dy * s + image.width * (int64_t{1} << 20)) >> 21;
      const int64_t ty = (dy * c - dx * s + image.height * (int64_t{1} << 20)) >> 21;
      if (tx < 0 || tx >= image.width || ty < 0 || ty >= image.height) continue;
      if (mirrored) tx = image.width - 1 - tx;
      const ColorValue texel = image.texels[static_cast<std::size_t>(ty * image.width + tx)];
      ColorValue& pixel = picture[static_cast<std::size_t>(py * ScreenWidth + px)];
      if (texel != 0) {
        pixel = texel;
      } else if (!transparent) {
        pixel = FrameBlack;
      }
    }
  }
  return picture;
}

std::string Describe(const Draw& d) {
  return "at (" + std::to_string(d.x) + ", " + std::to_string(d.y) + ") scale " + std::to_string(d.scale) + " angle " +
         std::to_string(d.angle) + (d.transparent ? " transparent" : " opaque") + (d.mirrored ? " mirrored" : "");
}

void ExpectMatchesReference(ImageHandle handle, const Draw& d) {
  const Picture expected = ReferenceDraw(Picture(ScreenWidth * ScreenHeight, Background), d.x, d.y, d.scale, d.angle,
                                         *FindImage(handle), d.transparent, d.mirrored);
  for (RotatedDrawPath path : AvailablePaths()) {
    UseRotatedDrawPath(path);
    // The AVX2 path in each of its forms, as any of them may be the one another processor keeps.
    for (Avx2Form form : Avx2Forms) {
      UseAvx2Form(form);
      FillFrame(Background);
      EXPECT_EQ(DrawRotatedImage(d.x, d.y, d.scale, d.angle, handle, d.transparent, d.mirrored), 0);
      EXPECT_EQ(FrameDifferences(expected), "")
          << Describe(d) << " on the " << PathName(path)
          << (path == RotatedDrawPath::Avx2 ? std::string(" (") + Avx2FormName(form) + ")" : std::string());
      if (path != RotatedDrawPath::Avx2) break;
    }
  }
}
