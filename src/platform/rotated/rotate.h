// The pieces of the rotated image draw: the fixed-point turn it samples with, one prepared
// draw, and the ways of filling its rows that the machine can run. Every way gives the
// same pixels; rotated_draw.cpp states the rule.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// 1.0 in the fixed point of the turn (20 fraction bits).
constexpr std::int64_t RotatedOne = std::int64_t{1} << 20;
// U and V carry one more bit than RotatedOne because they count half pixels.
constexpr int RotatedTexelShift = 21;

// One draw, checked and quantised. It samples a rectangle of the image (all of it, or only
// the part with drawn texels when transparent ones are skipped): with U and V as the rule
// defines them, less the rectangle's own corner, a pixel is drawn when 0 <= U < width 2^21
// and 0 <= V < height 2^21, with texel origin[ty * stride + tx], or origin[ty * stride - tx]
// when mirrored, for tx = U >> 21 and ty = V >> 21.
struct RotatedDraw {
  const ColorValue* origin;
  int stride;  // texels per image row
  int width;   // of the sampled rectangle
  int height;
  std::int64_t uAtCentre;  // U and V at DX = DY = 0
  std::int64_t vAtCentre;
  std::int64_t c;
  std::int64_t s;
  int x;
  int y;
  bool transparent;
  bool mirrored;
  int rowFirst;  // a conservative box around the drawn pixels, already clipped to the frame
  int rowLast;
  int columnFirst;
  int columnLast;
};

// Finds each row's exact span by integer division and steps the texel along it.
void DrawRotatedRowsPortable(const RotatedDraw& draw);
// Eight (AVX2) or sixteen (AVX-512) pixels at a time, each tested against the rule; they
// fall back to the portable rows when the draw's values do not fit 32-bit lanes. Only for
// a CPU with the instructions (RotatedDrawPathAvailable).
void DrawRotatedRowsAvx2(const RotatedDraw& draw);
void DrawRotatedRowsAvx512(const RotatedDraw& draw);

enum class RotatedDrawPath { Portable, Avx2, Avx512 };

// How the AVX2 path reads a group's eight texels, with one gather or eight plain loads, and
// writes its pixels, loaded, blended and stored whole or with a masked store. Gathers and
// masked stores are quick on some processors and many times slower than the plain forms on
// others, so the first AVX2 draw times the four forms on a scratch picture and keeps the
// fastest; all draw the same pixels.
enum class Avx2Form { GatherBlend, GatherMaskStore, LoadsBlend, LoadsMaskStore };
constexpr Avx2Form Avx2Forms[] = {Avx2Form::GatherBlend, Avx2Form::GatherMaskStore, Avx2Form::LoadsBlend,
                                  Avx2Form::LoadsMaskStore};
// The form the AVX2 path uses (timing the forms on the first call unless one was chosen).
Avx2Form CurrentAvx2Form();
// For tests and benchmarks: draw with this form from now on.
void UseAvx2Form(Avx2Form form);
// The form's name as benchmarks print it, such as "gather-blend".
const char* Avx2FormName(Avx2Form form);

// Each path by the name PATTERNBED_DRAW_PATH gives it, fastest first.
struct NamedRotatedDrawPath {
  const char* name;
  RotatedDrawPath path;
};
extern const NamedRotatedDrawPath RotatedDrawPathNames[3];

// Whether this machine can run a path.
bool RotatedDrawPathAvailable(RotatedDrawPath path);
// The path the draw uses: the fastest available one unless a test chose another.
RotatedDrawPath CurrentRotatedDrawPath();
// For tests and benchmarks: false, and no change, when the path is not available.
bool UseRotatedDrawPath(RotatedDrawPath path);
