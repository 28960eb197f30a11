// The rotated draw with its span cache warm, on every path: entries found once at one place
// must draw exactly at every other place, after evictions, and after the image store starts
// again. The vector paths share entries of groups; the portable path keeps exact row runs.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/rotated/span_cache.h"
#include "raster/rotated_reference.h"

// Every allocation through new in this test program is counted, so that a test can show a
// stretch of draws allocates nothing.
namespace {
long Allocations = 0;
}  // namespace

// Kept out of line: inlined where they are used, g++ takes malloc and free for a mismatch
// with new and delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++Allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using std::int64_t;
using std::numbers::pi;

struct Place {
  int x;
  int y;
};

// Inside the frame near every side, then crossing each edge and corner and lying outside.
const Place Places[] = {
    {320, 240}, {20, 20},   {37, 459}, {601, 23},  {619, 458}, {200, 31},  {3, 240},   {636, 240},
    {320, 2},   {320, 477}, {0, 0},    {639, 479}, {-5, 100},  {645, 100}, {-12, -12}, {651, 491},
};

// Drawn texels above and below a band of wholly transparent rows, whose turned runs are
// empty in the middle of the sprite.
ImageHandle AddBandedImage() {
  std::vector<ColorValue> texels(24 * 24, 0u);
  for (int ty = 2; ty < 22; ++ty) {
    for (int tx = 4; tx < 20; ++tx) {
      if (ty < 10 || ty > 13) texels[static_cast<std::size_t>(ty * 24 + tx)] = TexelAt(tx, ty);
    }
  }
  return AddImage(24, 24, std::move(texels));
}

TEST_F(RotatedDrawTest, WarmEntriesDrawExactlyAtEveryPlace) {
  // A tile framed like the bullets', a whole one with holes, an odd size, one split by a
  // transparent band, and one whose rows, turned by an eighth, are more than an entry holds.
  const ImageHandle tiles[] = {AddFramedImage(24, 24, {3, 2, 18, 19}), AddTestImage(24, 24, true),
                               AddTestImage(7, 13, true), AddBandedImage(), AddTestImage(30, 30, true)};
  const double angles[] = {0.3, 2.0, -1.7, pi / 4 + 0.01, 0.0};
  for (ImageHandle tile : tiles) {
    for (double angle : angles) {
      for (int flags = 0; flags < 2; ++flags) {
        const bool transparent = flags == 0;
        // The first place, the centre, finds the entry; the others take it from the cache.
        for (const Place& at : Places)
          ExpectMatchesReference(tile, {at.x, at.y, 1.0, angle, transparent, !transparent});
      }
    }
  }
}

// After a draw of tile, with part its drawn rectangle, at 0.1 rad with transparency on, its
// entry covers exactly the pixels it drew: each of the portable path's row runs from its first
// to its last drawn pixel, the vector paths' groups every drawn pixel, none twice. Drawn at the
// centre, where the entry is found, and then elsewhere from it.
void ExpectEntriesCoverDrawnPixels(ImageHandle tile, TexelRect part) {
  const Image& image = *FindImage(tile);
  ASSERT_EQ(image.drawn.left, part.left);
  ASSERT_EQ(image.drawn.top, part.top);
  ASSERT_EQ(image.drawn.width, part.width);
  ASSERT_EQ(image.drawn.height, part.height);
  constexpr int X = 320;
  constexpr int Y = 240;
  const Picture drawn = ReferenceDraw(Picture(ScreenWidth * ScreenHeight, Background), X, Y, 1.0, 0.1, image, true, false);
  // The draw as the rotated draw prepares it: the drawn rectangle, with C and S of 0.1.
  const RotatedDraw draw{image.texels.data() + part.top * image.width + part.left,
                         image.width,
                         part.width,
                         part.height,
                         (int64_t{image.width} << 20) - (int64_t{part.left} << 21),
                         (int64_t{image.height} << 20) - (int64_t{part.top} << 21),
                         std::llround(std::cos(0.1) * (1 << 20)),
                         std::llround(std::sin(0.1) * (1 << 20)),
                         X,
                         Y,
                         true,
                         false,
                         0,
                         -1,
                         0,
                         -1};
  for (RotatedDrawPath path : AvailablePaths()) {
    SCOPED_TRACE(PathName(path));
    raster_span_cache::Clear();
    UseRotatedDrawPath(path);
    const bool rows = path == RotatedDrawPath::Portable;
    raster_span_cache::Key key{};
    ASSERT_TRUE(
        raster_span_cache::KeyOf(draw, rows ? raster_span_cache::Layout::Rows : raster_span_cache::Layout::Groups, key));
    ASSERT_EQ(raster_span_cache::LookUp(key), nullptr);
    ExpectMatchesReference(tile, {X, Y, 1.0, 0.1, true, false});
    ExpectMatchesReference(tile, {57, 411, 1.0, 0.1, true, false});
    const raster_span_cache::Spans* spans = raster_span_cache::LookUp(key);
    ASSERT_NE(spans, nullptr);
    ASSERT_TRUE(spans->usable);
    std::vector<int> covered(ScreenWidth * ScreenHeight, 0);
    if (rows) {
      for (int i = 0; i < spans->whole; ++i) {
        const int row = (Y + spans->top + i) * ScreenWidth + X;
        for (int k = 0; k < spans->rows.count[i]; ++k) ++covered[static_cast<std::size_t>(row + spans->rows.first[i] + k)];
        if (spans->rows.count[i] == 0) continue;
        EXPECT_NE(drawn[static_cast<std::size_t>(row + spans->rows.first[i])], Background) << "row " << i << " starts";
        EXPECT_NE(drawn[static_cast<std::size_t>(row + spans->rows.first[i] + spans->rows.count[i] - 1)], Background)
            << "row " << i << " ends";
      }
    } else {
      for (int i = 0; i < spans->whole + spans->shorts; ++i) {
        const int first = (Y + spans->groups.dy[i]) * ScreenWidth + X + spans->groups.dx[i];
        const int size = i < spans->whole ? raster_span_cache::Lanes : raster_span_cache::Lanes / 2;
        for (int k = 0; k < size; ++k) ++covered[static_cast<std::size_t>(first + k)];
      }
    }
    int missed = 0;
    int twice = 0;
    for (std::size_t i = 0; i < covered.size(); ++i) {
      missed += drawn[i] != Background && covered[i] == 0 ? 1 : 0;
      twice += covered[i] > 1 ? 1 : 0;
    }
    EXPECT_EQ(missed, 0) << "drawn pixels no span covers";
    EXPECT_EQ(twice, 0) << "pixels covered twice";
  }
}

// The entries of the bullet-like tile and of one whose turned rows are empty in the middle.
TEST_F(RotatedDrawTest, EntriesCoverExactlyTheDrawnPixels) {
  // Tiles with their drawn rectangles: framed like the bullets', and split by a band.
  const struct {
    ImageHandle tile;
    TexelRect part;
  } cases[] = {{AddFramedImage(24, 24, {3, 2, 18, 19}), {3, 2, 18, 19}}, {AddBandedImage(), {4, 2, 16, 20}}};
  for (const auto& [tile, part] : cases) {
    ExpectEntriesCoverDrawnPixels(tile, part);
  }
}

// Far more turns than the cache holds: every set overflows, and turns whose entries were
// evicted, or that share a set with others, must draw exactly when they come back.
TEST_F(RotatedDrawTest, EvictedEntriesDrawExactlyWhenTheyComeBack) {
  const ImageHandle tile = AddFramedImage(24, 24, {3, 2, 18, 19});
  constexpr int Turns = 40000;  // each a different C and S
  for (RotatedDrawPath path : AvailablePaths()) {
    SCOPED_TRACE(std::string("entries evicted on the ") + PathName(path));
    raster_span_cache::Clear();
    UseRotatedDrawPath(path);
    for (int i = 0; i < Turns; ++i) DrawRotatedImage(320, 240, 1.0, i * 1e-4, tile, true, false);
    for (int i : {0, 1, 2, 3, 4, 5, 17, 20000, Turns - 1}) {
      for (const Place& at : {Place{100, 100}, Place{631, 300}}) {
        ExpectMatchesReference(tile, {at.x, at.y, 1.0, i * 1e-4, true, false});
      }
    }
  }
}

// Sprites drawn in the same order frame after frame, as the program draws its bullets, each
// moving a little: most keep their turn, whose C and S the entry the next draw is expected to
// use already holds, but two swap turns, one turns by the least a double can, one keeps its
// angle at another scale, and sprites leave and join. Each frame must equal the same draws
// made by the rule, on every path.
TEST_F(RotatedDrawTest, SpritesDrawnFrameAfterFrameDrawExactlyAsTheirTurnsChange) {
  const ImageHandle framed = AddFramedImage(24, 24, {3, 2, 18, 19});
  const ImageHandle holed = AddTestImage(24, 24, true);
  struct Sprite {
    ImageHandle tile;
    Draw draw;
  };
  const Sprite first[] = {
      {framed, {100, 100, 1.0, 0.3, true, false}}, {framed, {160, 100, 1.0, 2.0, true, false}},
      {framed, {220, 100, 1.0, -1.2, true, false}}, {holed, {280, 100, 1.0, 0.9, true, true}},
      {holed, {340, 100, 1.0, 1.4, false, false}},  {framed, {400, 100, 1.0, -2.6, true, false}},
  };
  std::vector<Sprite> swapped(std::begin(first), std::begin(first) + 5);
  std::swap(swapped[1].draw.angle, swapped[2].draw.angle);
  swapped[3].draw.angle = std::nextafter(swapped[3].draw.angle, 4.0);
  swapped[4].draw.scale = 0.75;
  swapped.push_back({holed, {460, 100, 1.0, 0.3, true, false}});
  const std::vector<Sprite> again(std::begin(first), std::end(first));
  const std::vector<Sprite> frames[] = {again, again, swapped, swapped, again, again};
  for (RotatedDrawPath path : AvailablePaths()) {
    UseRotatedDrawPath(path);
    raster_span_cache::Clear();
    for (std::size_t frame = 0; frame < std::size(frames); ++frame) {
      Picture expected(ScreenWidth * ScreenHeight, Background);
      FillFrame(Background);
      const int moved = 7 * static_cast<int>(frame);
      for (const Sprite& sprite : frames[frame]) {
        const Draw& d = sprite.draw;
        expected = ReferenceDraw(std::move(expected), d.x + moved, d.y + moved, d.scale, d.angle,
                                 *FindImage(sprite.tile), d.transparent, d.mirrored);
        DrawRotatedImage(d.x + moved, d.y + moved, d.scale, d.angle, sprite.tile, d.transparent, d.mirrored);
      }
      EXPECT_EQ(FrameDifferences(expected), "") << "frame " << frame << " on the " << PathName(path);
    }
  }
}

// Drawing allocates nothing, whether the entry is found, new, evicted or of no use (clipped).
TEST_F(RotatedDrawTest, DrawsAllocateNothing) {
  const ImageHandle tile = AddFramedImage(24, 24, {3, 2, 18, 19});
  for (RotatedDrawPath path : AvailablePaths()) {
    UseRotatedDrawPath(path);
    const long before = Allocations;
    for (int i = 0; i < 50000; ++i) {
      DrawRotatedImage(20 + i % 600, 30 + i % 440, 1.0, (i % 1000) * 1e-3, tile, true, false);
      DrawRotatedImage(i % 640, 0, 1.0, 0.5, tile, i % 2 == 0, false);
    }
    EXPECT_EQ(Allocations - before, 0) << PathName(path);
  }
}

// A bullet-like framed tile, allocated at once so that a tile made after a reset is likely
// to land in the same storage; hollowed, the left part of its middle rows is transparent
// too: the same drawn rectangle, so the same sampled part, but other pixels to draw.
ImageHandle AddBulletTile(bool hollowed) {
  std::vector<ColorValue> texels(24 * 24, 0u);
  for (int ty = 2; ty < 21; ++ty) {
    for (int tx = 3; tx < 21; ++tx) {
      const bool hollow = hollowed && tx < 12 && ty >= 5 && ty < 18;
      if (!hollow && (tx * 7 + ty * 3) % 5 != 0) texels[static_cast<std::size_t>(ty * 24 + tx)] = TexelAt(tx, ty);
    }
  }
  return AddImage(24, 24, std::move(texels));
}

TEST_F(RotatedDrawTest, NewImagesInReusedStorageDrawTheirOwnTexels) {
  const Draw here{300, 200, 1.0, 0.7, true, false};
  const ImageHandle first = AddBulletTile(true);
  const ColorValue* storage = FindImage(first)->texels.data();
  ExpectMatchesReference(first, here);

  // The same drawn rectangle with more drawn texels must not take the old, shorter spans.
  ResetImages();
  const ImageHandle whole = AddBulletTile(false);
  SCOPED_TRACE(FindImage(whole)->texels.data() == storage ? "in the first image's storage" : "in new storage");
  ASSERT_EQ(FindImage(whole)->drawn.width, 18);
  ExpectMatchesReference(whole, here);
  ExpectMatchesReference(whole, {41, 433, 1.0, 0.7, true, false});

  // Nor may another drawn rectangle, with transparency on or off.
  ResetImages();
  const ImageHandle narrower = AddFramedImage(24, 24, {6, 2, 12, 20});
  ExpectMatchesReference(narrower, here);
  ExpectMatchesReference(narrower, {300, 200, 1.0, 0.7, false, true});
}

}  // namespace
