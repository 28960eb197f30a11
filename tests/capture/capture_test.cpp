// Capture against the headless platform: a still and an animation hold exactly the frames a
// headless run with the same holds and a 60 Hz clock draws, the animation plays at 60 fps,
// and the settings are stored in both kinds of file.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "barrage/barrage_program.h"
#include "capture/capture.h"
#include "platform/headless/headless.h"
#include "platform/raster/frame.h"
#include "platform/sheet/png_decode.h"
#include "spirals/program.h"
#include "webp_reader.h"

namespace {

using Frame = std::vector<std::uint32_t>;
using Holds = std::function<void(int frame, std::uint8_t* keys)>;

const std::string Sheet = std::string(PATTERNBED_ASSETS_DIR) + "/gliv.png";

// Runs `run` (one program's loop) headless for `frames` frames with the keys `holds` gives
// each frame (counted from 1), the clock reading (n - 1) * 1000 / 60 ms during frame n;
// every frame kept.
template <typename Run>
std::vector<Frame> RecordHeadless(int frames, const Holds& holds, Run run) {
  ResetHeadless();
  Headless.recordLog = false;
  Headless.closeAfterPresents = frames;
  Headless.keyScript = [&](int read, std::uint8_t* keys) { holds(read + 1, keys); };
  std::vector<Frame> out;
  Headless.onPresent = [&](int present) {
    out.emplace_back(std::begin(FramePixels), std::end(FramePixels));
    Headless.clock = (present + 1) * 1000 / 60;
  };
  run();
  return out;
}

// The spirals so.
std::vector<Frame> HeadlessFrames(const SpiralSetup& setup, int frames, const Holds& holds) {
  return RecordHeadless(frames, holds, [&] { RunProgram(setup); });
}

// A barrage run with these options so.
std::vector<Frame> HeadlessBarrageFrames(const ProgramOptions& options, int frames, const Holds& holds) {
  return RecordHeadless(frames, holds, [&] { RunBarrageProgram(options); });
}

// The frame's pixels as the window shows them: the low 24 bits.
Frame Rgb(const Frame& frame) {
  Frame out(frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i) out[i] = frame[i] & 0xFFFFFFu;
  return out;
}

Frame ReadPngRgb(const std::string& path) {
  DecodedPng png;
  if (!DecodePngFromFile(path.c_str(), png) || png.width != ScreenWidth || png.height != ScreenHeight) return {};
  Frame out;
  for (std::size_t i = 0; i < png.rgba.size(); i += 4) {
    out.push_back(std::uint32_t{png.rgba[i]} << 16 | std::uint32_t{png.rgba[i + 1]} << 8 | png.rgba[i + 2]);
  }
  return out;
}

bool ReadTexts(png_structp png, png_infop info, std::FILE* file, png_textp* texts, int* count) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  *count = png_get_text(png, info, texts, nullptr);
  return true;
}

// The PNG's text chunks, keyword to text.
std::map<std::string, std::string> PngTexts(const std::string& path) {
  std::map<std::string, std::string> out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_textp texts = nullptr;
  int count = 0;
  if (ReadTexts(png, info, file, &texts, &count)) {
    for (int i = 0; i < count; ++i) out[texts[i].key] = std::string(texts[i].text, texts[i].text_length);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return out;
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "capture-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    ResetHeadless();
  }
  std::string PathOf(const std::string& name) { return (dir_ / name).string(); }
  std::string WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(PathOf(name), std::ios::binary) << text;
    return PathOf(name);
  }
  static ProgramOptions Options(const std::string& out, std::int64_t first, std::int64_t last, bool animation) {
    ProgramOptions options;
    options.capturePath = out;
    options.firstFrame = first;
    options.lastFrame = last;
    options.animation = animation;
    options.sheetPath = Sheet;
    return options;
  }
  std::filesystem::path dir_;
};

// A held (frames 5 to 39) and X held (frames 20 to 69), as the key log below says.
void TuningHolds(int frame, std::uint8_t* keys) {
  keys[0x1E] = frame >= 5 && frame <= 39 ? 1 : 0;
  keys[0x2D] = frame >= 20 && frame <= 69 ? 1 : 0;
}
void NoHolds(int, std::uint8_t*) {}

TEST_F(CaptureTest, StillWithKeyLogIsTheHeadlessFrameWithTheSameHoldsAndA60HzClock) {
  ProgramOptions options = Options(PathOf("still.png"), 90, 90, false);
  options.keysPath = WriteFile("keys.txt", "5 a down\n20 x down\n40 a up\n70 x up\n");
  ASSERT_EQ(RunCapture(options), 0);
  const Frame captured = ReadPngRgb(options.capturePath);
  ASSERT_EQ(captured.size(), std::size_t{ScreenWidth} * ScreenHeight);

  const std::vector<Frame> played = HeadlessFrames(SpiralSetupFrom(options), 90, TuningHolds);
  ASSERT_EQ(played.size(), 90u);
  EXPECT_TRUE(captured == Rgb(played[89])) << "frame 90 differs from the headless run with the same holds";
  EXPECT_FALSE(captured == Rgb(played[88])) << "and is not frame 89";
  const std::vector<Frame> untouched = HeadlessFrames(SpiralSetupFrom(options), 90, NoHolds);
  EXPECT_FALSE(captured == Rgb(untouched[89])) << "the holds changed the pattern";
  // The FPS line (from the 50th frame) is part of what matched; it is drawn.
  int fpsPixels = 0;
  for (int y = 20; y < 36; ++y)
    for (int x = 417; x < 520; ++x) fpsPixels += captured[static_cast<std::size_t>(y * ScreenWidth + x)] != 0 ? 1 : 0;
  EXPECT_GT(fpsPixels, 20);
}

// Real data: a barrage from Debian's noiz2sa-data that aims at the target and uses $rand
// and $rank. Right held for frames 10 to 39 (the target moves), Space tapped in frame 60
// (pause) and in 80 (resume), "." in 70 (one step), A held for frames 90 to 99 (rank up).
void BarrageHolds(int frame, std::uint8_t* keys) {
  keys[0xCD] = frame >= 10 && frame <= 39 ? 1 : 0;
  keys[0x39] = frame == 60 || frame == 80 ? 1 : 0;
  keys[0x34] = frame == 70 ? 1 : 0;
  keys[0x1E] = frame >= 90 && frame <= 99 ? 1 : 0;
}

TEST_F(CaptureTest, BarrageStillWithKeyLogIsTheHeadlessBarrageFrameWithTheSameHolds) {
  ProgramOptions options = Options(PathOf("barrage.png"), 150, 150, false);
  options.patternPath = std::string(PATTERNBED_NOIZ2SA_DIR) + "/boss/[Guwange]_round_3_boss_fast_3way.xml";
  options.seed = 12345;
  options.rank = 0.75;
  options.keysPath = WriteFile("keys.txt",
                               "10 right down\n40 right up\n60 space down\n61 space up\n70 period down\n"
                               "71 period up\n80 space down\n81 space up\n90 a down\n100 a up\n");
  ASSERT_EQ(RunCapture(options), 0);
  const Frame captured = ReadPngRgb(options.capturePath);
  ASSERT_EQ(captured.size(), std::size_t{ScreenWidth} * ScreenHeight);

  const std::vector<Frame> played = HeadlessBarrageFrames(options, 150, BarrageHolds);
  ASSERT_EQ(played.size(), 150u);
  EXPECT_TRUE(captured == Rgb(played[149])) << "frame 150 differs from the headless barrage with the same holds";
  EXPECT_FALSE(captured == Rgb(HeadlessBarrageFrames(options, 150, NoHolds)[149])) << "the holds changed the frame";
  ProgramOptions otherSeed = options;
  otherSeed.seed = 1;
  EXPECT_FALSE(captured == Rgb(HeadlessBarrageFrames(otherSeed, 150, BarrageHolds)[149])) << "the seed matters";
}

TEST_F(CaptureTest, AnimationDecodesLosslesslyToTheHeadlessFramesAt60FramesASecond) {
  const ProgramOptions options = Options(PathOf("run.webp"), 41, 100, true);
  ASSERT_EQ(RunCapture(options), 0);
  DecodedAnimation animation;
  ASSERT_TRUE(DecodeAnimation(ReadWholeFile(options.capturePath), animation));
  EXPECT_EQ(animation.width, 640);
  EXPECT_EQ(animation.height, 480);
  EXPECT_EQ(animation.loopCount, 0) << "loops for ever";
  ASSERT_EQ(animation.frames.size(), 60u);

  const std::vector<Frame> played = HeadlessFrames(SpiralSetupFrom(options), 100, NoHolds);
  for (std::size_t i = 0; i < 60; ++i) {
    ASSERT_TRUE(Rgb(animation.frames[i]) == Rgb(played[40 + i])) << "animation frame " << i << " is frame " << 41 + i;
  }
  // 1000/60 ms a frame in whole milliseconds: 16, 17, 17 repeating, 60 frames in exactly 1 s.
  EXPECT_EQ(animation.endTimes[0], 16);
  EXPECT_EQ(animation.endTimes[1], 33);
  EXPECT_EQ(animation.endTimes[2], 50);
  EXPECT_EQ(animation.endTimes[29], 500);
  EXPECT_EQ(animation.endTimes[59], 1000);
}

TEST_F(CaptureTest, SettingsAreStoredInPngTextAndWebpXmp) {
  // "abc" has the SHA-256 given in FIPS 180-2's first example; as a sheet it is broken, so
  // the bullets are invisible, as in the window.
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  ProgramOptions options = Options(PathOf("s.png"), 7, 7, false);
  options.sheetPath = WriteFile("abc.png", "abc");
  options.angleStep = -0.125;
  options.speed = 2.5;
  options.keysPath = WriteFile("k.txt", "abc");  // not a valid log: refused before anything runs
  EXPECT_EQ(RunCapture(options), 2);
  EXPECT_FALSE(std::filesystem::exists(options.capturePath));
  options.keysPath.clear();
  ASSERT_EQ(RunCapture(options), 0);
  std::map<std::string, std::string> texts = PngTexts(options.capturePath);
  EXPECT_EQ(texts["patternbed:mode"], "spirals");
  EXPECT_EQ(texts["patternbed:frames"], "7");
  EXPECT_EQ(texts["patternbed:angle-step"], "-0.125");
  EXPECT_EQ(texts["patternbed:speed"], "2.5");
  EXPECT_EQ(texts["patternbed:sheet"], options.sheetPath);
  EXPECT_EQ(texts["patternbed:sheet-sha256"], abc);
  EXPECT_FALSE(texts["patternbed:version"].empty());

  options = Options(PathOf("a.webp"), 3, 4, true);
  options.keysPath = WriteFile("keys.txt", "1 s down\n");
  ASSERT_EQ(RunCapture(options), 0);
  DecodedAnimation animation;
  ASSERT_TRUE(DecodeAnimation(ReadWholeFile(options.capturePath), animation));
  for (const std::string& line : {std::string("<patternbed:mode>spirals</patternbed:mode>"),
                                  std::string("<patternbed:frames>3:4</patternbed:frames>"),
                                  std::string("<patternbed:angle-step>0.3</patternbed:angle-step>"),
                                  std::string("<patternbed:speed>3</patternbed:speed>"),
                                  "<patternbed:keys>" + options.keysPath + "</patternbed:keys>",
                                  std::string("xmlns:patternbed=\"urn:patternbed:capture:1#\"")}) {
    EXPECT_NE(animation.xmp.find(line), std::string::npos) << line << "\nin:\n" << animation.xmp;
  }
}

}  // namespace
