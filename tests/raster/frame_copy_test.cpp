// The frame's drawn-chunk marks and its copy-out: whatever the drawing routines write lies in
// marked chunks, and after every copy the target holds exactly the frame that was drawn while
// the frame is left black and unmarked, over frames that draw, move and stop drawing.
#include "platform/raster/frame_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "platform/rotated/rotate.h"
#include "raster/rotated_fixture.h"

namespace {

constexpr ColorValue Ink = 0xFF10E020u;
constexpr ColorValue Garbage = 0x5EADBEEFu;

::testing::AssertionResult UnmarkedPixelsAreBlack() {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (FramePixels[y * ScreenWidth + x] != FrameBlack && ((FrameDrawnChunks[y] >> (x / 16)) & 1) == 0) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is drawn in an unmarked chunk";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult FrameIsBlackAndUnmarked() {
  for (int y = 0; y < ScreenHeight; ++y) {
    if (FrameDrawnChunks[y] != 0) return ::testing::AssertionFailure() << "row " << y << " is still marked";
    for (int x = 0; x < ScreenWidth; ++x) {
      if (FramePixels[y * ScreenWidth + x] != FrameBlack) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is not black";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct Scene {
  ImageHandle images[3];
};

Scene MakeScene() {
  return Scene{{AddTestImage(16, 16, true), AddTestImage(5, 11, false), AddFramedImage(24, 24, {6, 4, 9, 13})}};
}

// One frame's draws at places from the generator, some hanging over the frame's edges:
// images turned, scaled and mirrored, lines, and text with Japanese in it.
void DrawScene(const Scene& scene, std::mt19937& random, int draws) {
  std::uniform_int_distribution<int> x(-30, ScreenWidth + 30);
  std::uniform_int_distribution<int> y(-30, ScreenHeight + 30);
  std::uniform_real_distribution<double> angle(-7.0, 7.0);
  std::uniform_real_distribution<double> scale(0.3, 3.0);
  for (int i = 0; i < draws; ++i) {
    switch (i % 5) {
      case 0:
      case 1:
      case 2:
        DrawRotatedImage(x(random), y(random), i % 3 == 0 ? 1.0 : scale(random), angle(random), scene.images[i % 3],
                         i % 2 == 0, i % 4 == 1);
        break;
      case 3:
        DrawLine(x(random), y(random), x(random), y(random), Ink + static_cast<ColorValue>(i), 1);
        break;
      default:
        DrawText(x(random), y(random), "FPS 59.9 \x92\x65\x90\x94 %", Ink, 0);
        break;
    }
  }
}

std::vector<ColorValue> Snapshot() { return {std::begin(FramePixels), std::end(FramePixels)}; }

// A window's pixels: rows pitch bytes apart, starting offset bytes into the buffer, with the
// padding at each row's end left as it is.
struct Target {
  std::vector<std::uint8_t> bytes;
  std::uint8_t* pixels;
  std::ptrdiff_t pitch;

  Target(std::ptrdiff_t rowPitch, std::size_t offset)
      : bytes(static_cast<std::size_t>(rowPitch) * ScreenHeight + offset + 64), pitch(rowPitch) {
    // Aligned to 64 bytes first, so that offset alone decides the alignment.
    const auto base = reinterpret_cast<std::uintptr_t>(bytes.data());
    pixels = bytes.data() + ((64 - base % 64) % 64) + offset;
    for (int row = 0; row < ScreenHeight; ++row) {
      for (int x = 0; x < ScreenWidth; ++x) Set(x, row, Garbage);
    }
  }
  ColorValue At(int x, int y) const {
    ColorValue value;
    std::memcpy(&value, pixels + y * pitch + x * 4, sizeof value);
    return value;
  }
  void Set(int x, int y, ColorValue value) { std::memcpy(pixels + y * pitch + x * 4, &value, sizeof value); }
};

::testing::AssertionResult TargetHolds(const Target& target, const std::vector<ColorValue>& picture) {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (target.At(x, y) != picture[static_cast<std::size_t>(y * ScreenWidth + x)]) {
        return ::testing::AssertionFailure()
               << "target pixel (" << x << ", " << y << ") is " << std::hex << target.At(x, y) << ", the frame had "
               << picture[static_cast<std::size_t>(y * ScreenWidth + x)];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class FrameCopyTest : public RotatedDrawTest {};

TEST_F(FrameCopyTest, MarksFollowWhatOneDrawWrites) {
  FillFrame(Background);
  for (int row = 0; row < ScreenHeight; ++row) ASSERT_EQ(FrameDrawnChunks[row], (std::uint64_t{1} << 40) - 1);
  FillFrame(FrameBlack);
  for (int row = 0; row < ScreenHeight; ++row) ASSERT_EQ(FrameDrawnChunks[row], 0u);

  // One pixel at x 17 is in the second chunk (16 to 31) of row 5, and nowhere else.
  DrawLine(17, 5, 18, 5, Ink, 1);
  EXPECT_EQ(FrameDrawnChunks[5], 0b10u);
  for (int row = 0; row < ScreenHeight; ++row) {
    if (row != 5) {
      EXPECT_EQ(FrameDrawnChunks[row], 0u) << "row " << row;
    }
  }

  // A 4 x 4 image unturned around (100, 50) covers x 98 to 101, y 48 to 51: chunk 6 (96 to 111).
  FillFrame(FrameBlack);
  DrawRotatedImage(100, 50, 1.0, 0.0, AddTestImage(4, 4, false), false, false);
  for (int row = 48; row <= 51; ++row) EXPECT_EQ(FrameDrawnChunks[row], std::uint64_t{1} << 6) << "row " << row;
  for (int row = 0; row < ScreenHeight; ++row) {
    if (row < 46 || row > 53) {
      EXPECT_EQ(FrameDrawnChunks[row], 0u) << "row " << row;
    }
  }
}

TEST_F(FrameCopyTest, EveryDrawnPixelLiesInAMarkedChunkOnEveryPath) {
  const Scene scene = MakeScene();
  for (RotatedDrawPath path : AvailablePaths()) {
    ASSERT_TRUE(UseRotatedDrawPath(path));
    std::mt19937 random(7);
    for (int frame = 0; frame < 20; ++frame) {
      FillFrame(FrameBlack);
      DrawScene(scene, random, 60);
      ASSERT_TRUE(UnmarkedPixelsAreBlack()) << PathName(path) << ", frame " << frame;
    }
  }
}

// The rows 2,560 bytes apart on aligned memory, as the window's are, and rows with padding
// at an odd offset, which the unaligned copy handles.
struct Layout {
  const char* name;
  std::ptrdiff_t pitch;
  std::size_t offset;
};

TEST_F(FrameCopyTest, TargetHoldsEachFrameAndTheFrameIsLeftBlack) {
  const Scene scene = MakeScene();
  for (const Layout& layout :
       {Layout{"aligned", ScreenWidth * 4, 0}, Layout{"padded, unaligned", ScreenWidth * 4 + 12, 4}}) {
    SCOPED_TRACE(layout.name);
    Target target(layout.pitch, layout.offset);
    FrameCopyShadow shadow;
    std::mt19937 random(11);
    FillFrame(FrameBlack);
    // Busy frames, then sparse ones and an empty one, whose chunks drawn earlier must turn
    // black again in the target, then busy again.
    for (int draws : {80, 80, 10, 3, 0, 0, 40, 80}) {
      DrawScene(scene, random, draws);
      const std::vector<ColorValue> drawn = Snapshot();
      CopyFrameAndClear(target.pixels, target.pitch, shadow);
      ASSERT_TRUE(TargetHolds(target, drawn)) << draws << " draws";
      ASSERT_TRUE(FrameIsBlackAndUnmarked()) << draws << " draws";
    }
    // The row padding is not the copy's to write.
    if (layout.pitch > ScreenWidth * 4) {
      EXPECT_EQ(target.pixels[ScreenWidth * 4], 0) << "first padding byte";
    }
  }
}

TEST_F(FrameCopyTest, ANewTargetIsWrittenWhole) {
  const Scene scene = MakeScene();
  std::mt19937 random(3);
  Target first(ScreenWidth * 4, 0);
  FrameCopyShadow shadow;
  FillFrame(FrameBlack);
  DrawScene(scene, random, 30);
  CopyFrameAndClear(first.pixels, first.pitch, shadow);

  // A window can be given new pixels; what the shadow knew of the old ones says nothing of these.
  Target second(ScreenWidth * 4, 0);
  DrawScene(scene, random, 5);
  const std::vector<ColorValue> drawn = Snapshot();
  CopyFrameAndClear(second.pixels, second.pitch, shadow);
  EXPECT_TRUE(TargetHolds(second, drawn));

  // The same pixels written behind the copy's back are only put right once the shadow is forgotten.
  second.Set(300, 200, Garbage);
  shadow = FrameCopyShadow{};
  CopyFrameAndClear(second.pixels, second.pitch, shadow);
  EXPECT_EQ(second.At(300, 200), FrameBlack);
}

}  // namespace

namespace {
// A scaled window's pixels inside a larger surface, as full screen has them: the frame `scale`
// times as large from (left, top), garbage all round it.
struct ScaledTarget {
  int scale, left, top, width, height;
  std::vector<ColorValue> pixels;
  ScaledTarget(int s, int l, int t)
      : scale(s), left(l), top(t), width(ScreenWidth * s + 2 * l), height(ScreenHeight * s + 2 * t),
        pixels(static_cast<std::size_t>(width) * height, Garbage) {}
  std::uint8_t* Origin() { return reinterpret_cast<std::uint8_t*>(pixels.data() + top * width + left); }
  std::ptrdiff_t Pitch() const { return static_cast<std::ptrdiff_t>(width) * 4; }
  ColorValue At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Each frame pixel is the scale x scale block under it, and nothing outside the picture moved.
::testing::AssertionResult ScaledTargetHolds(const ScaledTarget& t, const std::vector<ColorValue>& picture) {
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      const int fx = (x - t.left) / t.scale;
      const int fy = (y - t.top) / t.scale;
      const bool inside = x >= t.left && y >= t.top && fx < ScreenWidth && fy < ScreenHeight;
      const ColorValue want = inside ? picture[static_cast<std::size_t>(fy * ScreenWidth + fx)] : Garbage;
      if (t.At(x, y) != want) {
        return ::testing::AssertionFailure() << "scale " << t.scale << ": surface pixel (" << x << ", " << y
                                             << ") is " << std::hex << t.At(x, y) << ", want " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}
}  // namespace

TEST_F(FrameCopyTest, ScaledCopyMakesEachPixelABlockAndLeavesTheRestAlone) {
  const Scene scene = MakeScene();
  for (const int scale : {2, 3, 4}) {
    ScaledTarget target(scale, 5, 3);
    FrameCopyShadow shadow;
    std::mt19937 random(static_cast<unsigned>(scale));
    FillFrame(FrameBlack);
    for (int draws : {60, 60, 4, 0, 30}) {
      DrawScene(scene, random, draws);
      const std::vector<ColorValue> drawn = Snapshot();
      CopyFrameScaledAndClear(target.Origin(), target.Pitch(), scale, shadow);
      ASSERT_TRUE(ScaledTargetHolds(target, drawn)) << draws << " draws";
      ASSERT_TRUE(FrameIsBlackAndUnmarked()) << scale;
    }
  }
  // A pixel drawn at (639, 479) is the bottom-right block, a block of 3 x 3 exactly.
  ScaledTarget corner(3, 0, 0);
  FrameCopyShadow shadow;
  FillFrame(FrameBlack);
  DrawLine(639, 479, 640, 479, Ink, 1);
  CopyFrameScaledAndClear(corner.Origin(), corner.Pitch(), 3, shadow);
  for (int y = 1434; y < 1440; ++y)
    for (int x = 1914; x < 1920; ++x) EXPECT_EQ(corner.At(x, y), x >= 1917 && y >= 1437 ? Ink : FrameBlack) << x << "," << y;
}
