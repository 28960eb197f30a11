// The AVX2 rows of the rotated image draw: eight pixels at a time, each tested exactly.
#include "platform/rotated/rotate.h"

#if defined(__x86_64__) || defined(__i386__)

#include "platform/rotated/fill_avx2.h"
#include "platform/rotated/lanes.h"

namespace {

using raster_avx2::Lanes;

template <bool Transparent, Avx2Form Form>
struct FillGroup {
  // Only a reference, so the constants must outlive the walk; DrawGroups keeps them in a local
  // until ForEachGroup returns.
  const raster_avx2::FillConstants& k;

  __attribute__((target("avx2"))) void operator()(const raster_lanes::Group& group) const {
    raster_avx2::FillGroup<Transparent, Form>(k, group.pixel, group.u, group.v);
  }
};

template <bool Transparent, Avx2Form Form>
__attribute__((target("avx2"))) void DrawGroups(const RotatedDraw& draw) {
  const raster_avx2::FillConstants k = raster_avx2::FillConstantsOf(draw);
  raster_lanes::ForEachGroup<Lanes>(draw, FillGroup<Transparent, Form>{k});
}

template <bool Transparent>
void DrawGroups(const RotatedDraw& draw) {
  // Turns the run-time form into a template argument once per draw, so no group has to branch on
  // it.
  raster_avx2::WithForm(CurrentAvx2Form(), [&]<Avx2Form Form>() { DrawGroups<Transparent, Form>(draw); });
}

}  // namespace

void DrawRotatedRowsAvx2(const RotatedDraw& draw) {
  // Checked first because ForEachGroup narrows U and V to 32 bits. A sampled side of 512 texels
  // already gives 512 * 2^21 = 2^30, which is not below the limit, so it takes the portable rows.
  if (!raster_lanes::FitsLanes<Lanes>(draw)) {
    DrawRotatedRowsPortable(draw);
  } else if (draw.transparent) {
    DrawGroups<true>(draw);
  } else {
    DrawGroups<false>(draw);
  }
}

#else

void DrawRotatedRowsAvx2(const RotatedDraw& draw) { DrawRotatedRowsPortable(draw); }

#endif
