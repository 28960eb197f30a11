// Placeholder until colours and lines land.
#include "platform/platform.h"

// Channels wrap to their low 8 bits (256 gives 0); the set top byte keeps black distinct from
// transparent 0.
ColorValue RgbColor(int red, int green, int blue) {
  return 0xFF000000u | (static_cast<ColorValue>(red & 0xFF) << 16) |
         (static_cast<ColorValue>(green & 0xFF) << 8) | static_cast<ColorValue>(blue & 0xFF);
}
int DrawLine(int, int, int, int, ColorValue, int) { return 0; }
