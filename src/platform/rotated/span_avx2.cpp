// The AVX2 rows of the rotated image draw: eight pixels at a time, each tested exactly.
#include "platform/rotated/rotate.h"

#if defined(__x86_64__) || defined(__i386__)

#include "platform/rotated/fill_avx2.h"
#include "platform/rotated/lanes.h"

namespace {

using raster_avx2::Lanes;

// Passes each group from the row walk to the AVX2 fill. It holds only a reference to the
// constants, so they must outlive the walk.
template <bool Transparent>
struct FillGroup {
  const raster_avx2::FillConstants& k;

  __attribute__((target("avx2"))) void operator()(const raster_lanes::Group& group) const {
    raster_avx2::FillGroup<Transparent>(k, group.pixel, group.u, group.v);
  }
};

// The target attribute allows AVX2 code in this function without requiring it of the whole file.
template <bool Transparent>
__attribute__((target("avx2"))) void DrawGroups(const RotatedDraw& draw) {
  const raster_avx2::FillConstants k = raster_avx2::FillConstantsOf(draw);
  raster_lanes::ForEachGroup<Lanes>(draw, FillGroup<Transparent>{k});
}

}  // namespace

void DrawRotatedRowsAvx2(const RotatedDraw& draw) {
  if (!raster_lanes::FitsLanes<Lanes>(draw)) {
    DrawRotatedRowsPortable(draw);
  } else if (draw.transparent) {
    DrawGroups<true>(draw);
  } else {
    DrawGroups<false>(draw);
  }
}

#else

// Other processors still need this symbol because DrawRotatedImage's switch names it, though
// CpuRuns reports the path unavailable there.
void DrawRotatedRowsAvx2(const RotatedDraw& draw) { DrawRotatedRowsPortable(draw); }

#endif
