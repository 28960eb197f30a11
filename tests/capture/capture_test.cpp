// Capture against the headless platform: a still and an animation hold exactly the frames a
// headless run with the same holds and a 60 Hz clock draws, the animation plays at 60 fps,
// and the settings are stored in both kinds of file.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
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
#include "platform/imagefile/image_file.h"
#include "platform/raster/frame.h"
#include "platform/sheet/png_decode.h"
#include "mp4_reader.h"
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

// The decoded picture's RGB at (x, y) of the 1280 x 960 video, by the BT.709 limited-range
// equations (ITU-R BT.709 with 8-bit studio swing), worked out here in floating point.
std::uint32_t VideoRgb(const DecodedVideoFrame& frame, int x, int y) {
  const double luma = 255.0 / 219.0 * (frame.luma[static_cast<std::size_t>(y) * 1280 + x] - 16);
  const std::size_t c = static_cast<std::size_t>(y / 2) * 640 + x / 2;
  const double pb = 255.0 / 224.0 * (frame.cb[c] - 128);
  const double pr = 255.0 / 224.0 * (frame.cr[c] - 128);
  const double kr = 0.2126;
  const double kb = 0.0722;
  const double red = luma + 2 * (1 - kr) * pr;
  const double blue = luma + 2 * (1 - kb) * pb;
  const double green = (luma - kr * red - kb * blue) / (1 - kr - kb);
  const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// PSNR in dB over the three channels of the video frame against the source frame with each
// pixel repeated 2 x 2.
double PsnrAgainstDoubled(const DecodedVideoFrame& decoded, const Frame& source) {
  double squares = 0;
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const std::uint32_t got = VideoRgb(decoded, x, y);
      const std::uint32_t want = source[static_cast<std::size_t>(y / 2) * ScreenWidth + x / 2];
      for (const int shift : {16, 8, 0}) {
        const double d = static_cast<double>(got >> shift & 0xFF) - static_cast<double>(want >> shift & 0xFF);
        squares += d * d;
      }
    }
  }
  const double mse = squares / (1280.0 * 960.0 * 3.0);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// 600 frames of the spirals from frame 301 (hundreds of bullets): H.264 High profile
// yuv420p at 1280 x 960, 60 fps, exactly 10 s, index first, settings in the metadata, every
// frame within 40 dB of the frame drawn headless and doubled, and the same bytes again.
TEST_F(CaptureTest, Mp4DecodesToTheDoubledHeadlessFramesAt60FramesASecond) {
  const ProgramOptions options = Options(PathOf("run.mp4"), 301, 900, true);
  ASSERT_EQ(RunCapture(options), 0);
  const std::vector<std::uint8_t> bytes = ReadWholeFile(options.capturePath);
  const std::vector<std::string> boxes = TopLevelBoxes(bytes);
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "ftyp");
  EXPECT_EQ(boxes[1], "moov") << "faststart puts the index before the media data";
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "mdat"), boxes.end());

  DecodedVideo video;
  std::string error;
  ASSERT_TRUE(DecodeVideo(options.capturePath, video, error)) << error;
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.profile, 100) << "High profile (profile_idc 100)";
  EXPECT_EQ(video.pixelFormat, "yuv420p");
  EXPECT_EQ(video.width, 1280);
  EXPECT_EQ(video.height, 960);
  EXPECT_EQ(video.frameRateNumerator * 1, video.frameRateDenominator * 60) << video.frameRateNumerator << "/"
                                                                           << video.frameRateDenominator;
  EXPECT_EQ(video.durationMicroseconds, 10'000'000) << "600 frames at 60 fps";
  ASSERT_EQ(video.frames.size(), 600u);
  EXPECT_EQ(video.frameStarts[0], 0);
  EXPECT_EQ(video.frameStarts[1], 16667);
  EXPECT_EQ(video.frameStarts[60], 1'000'000);
  EXPECT_EQ(video.frameStarts[599], 9'983'333);
  EXPECT_EQ(video.metadata["patternbed:mode"], "spirals");
  EXPECT_EQ(video.metadata["patternbed:frames"], "301:900");
  EXPECT_EQ(video.metadata["patternbed:speed"], "3");
  EXPECT_EQ(video.metadata["patternbed:sheet"], Sheet);

  const std::vector<Frame> played = HeadlessFrames(SpiralSetupFrom(options), 900, NoHolds);
  double worst = 99;
  // Every tenth frame: a key frame every 120 and the predicted ones between.
  for (std::size_t i = 0; i < 600; i += 10) worst = std::min(worst, PsnrAgainstDoubled(video.frames[i], Rgb(played[300 + i])));
  EXPECT_GE(worst, 40.0) << "the worst frame's PSNR";
  // Frames stay in order: frame 400 is nearer to its own source than to the next one.
  EXPECT_GT(PsnrAgainstDoubled(video.frames[99], Rgb(played[399])),
            PsnrAgainstDoubled(video.frames[99], Rgb(played[400])) + 3);

  ASSERT_EQ(RunCapture(Options(PathOf("again.mp4"), 301, 900, true)), 0);
  std::vector<std::uint8_t> again = ReadWholeFile(PathOf("again.mp4"));
  EXPECT_TRUE(again == bytes) << "another run wrote other bytes (" << again.size() << " against " << bytes.size() << ")";
}

// What the player took is known only after the frames, and still reaches the MP4's
// metadata. A stream aimed straight down from (320, 140) at 5 px a frame reaches the
// player at (320, 360) within 6 px on its 43rd move (y 355), so the bullet fired in frame f
// hits in frame f + 42: in frames 1 to 60 the 18 fired in frames 1 to 18 hit, the first in
// frame 43.
TEST_F(CaptureTest, Mp4MetadataHoldsWhatThePlayerTook) {
  ProgramOptions options = Options(PathOf("hits.mp4"), 1, 60, true);
  options.patternPath = WriteFile("stream.xml", R"(<?xml version="1.0" ?>
<bulletml><action label="top"><repeat><times>1000</times><action>
  <fire><speed>5</speed><bullet/></fire><wait>1</wait>
</action></repeat></action></bulletml>
)");
  ASSERT_EQ(RunCapture(options), 0);
  DecodedVideo video;
  std::string error;
  ASSERT_TRUE(DecodeVideo(options.capturePath, video, error)) << error;
  EXPECT_EQ(video.metadata["patternbed:hits"], "18");
  EXPECT_EQ(video.metadata["patternbed:first-hit"], "43");
  EXPECT_EQ(video.metadata["patternbed:hitbox"], "2");
  EXPECT_EQ(video.metadata["patternbed:bullet-radius"], "4");
  EXPECT_EQ(video.metadata["patternbed:mode"], "barrage") << "the settings known at the start stay";
}

// The sheet's pixel at (x, y) as 0xRRGGBB.
std::uint32_t SheetPixel(const DecodedPng& sheet, int x, int y) {
  const std::uint8_t* p = &sheet.rgba[(static_cast<std::size_t>(y) * sheet.width + x) * 4];
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// How many pixels of the 320 x 240 picture at (left, top) of the sheet are not the frame
// halved: each the rounded mean of its 2 x 2 block, channel by channel.
int PixelsNotHalved(const DecodedPng& sheet, int left, int top, const Frame& own) {
  int differ = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      std::uint32_t want = 0;
      for (const int shift : {16, 8, 0}) {
        std::uint32_t sum = 2;
        for (const int dy : {0, 1})
          for (const int dx : {0, 1}) sum += own[static_cast<std::size_t>(2 * y + dy) * 640 + 2 * x + dx] >> shift & 0xFF;
        want |= sum / 4 << shift;
      }
      differ += SheetPixel(sheet, left + x, top + y) != want ? 1 : 0;
    }
  }
  return differ;
}

// The 73 noiz2sa barrages and one broken file, frame 100: each cell is that barrage's own
// still capture of frame 100 halved by the mean of each 2 x 2 block, worked out here; the
// broken file's cell shows its error in red; every cell has its label; the settings name
// every file with its SHA-256; the cells past the last are black.
TEST_F(CaptureTest, ContactSheetCellsAreEachBarragesOwnStillHalved) {
  const std::filesystem::path library = dir_ / "library";
  std::filesystem::create_directory(library);
  for (const char* part : {"boss", "middle", "zako"}) {
    std::filesystem::copy(std::filesystem::path(PATTERNBED_NOIZ2SA_DIR) / part, library / part,
                          std::filesystem::copy_options::recursive);
  }
  std::ofstream(library / "middle" / "broken.xml") << "<?xml version=\"1.0\"?>\n<bulletml>\n<action label=\"top\">\n";
  std::ofstream(library / "notes.txt") << "not a pattern";
  ProgramOptions options = Options(PathOf("sheet.png"), 100, 100, false);
  options.patternPath = library.string();
  options.patternPaths = {library.string()};
  ASSERT_EQ(RunCapture(options), 0);
  DecodedPng sheet;
  ASSERT_TRUE(DecodePngFromFile(options.capturePath.c_str(), sheet));
  // 74 cells: 9 across (9 x 9 >= 74), 9 rows of 20 + 240 pixels.
  ASSERT_EQ(sheet.width, 9 * 320);
  ASSERT_EQ(sheet.height, 9 * 260);
  const auto at = [&](int x, int y) { return SheetPixel(sheet, x, y); };
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(library)) {
    if (entry.path().extension() == ".xml") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 74u);
  std::map<std::string, std::string> texts = PngTexts(options.capturePath);
  std::string digests;
  EXPECT_EQ(texts["patternbed:mode"], "contact-sheet");
  EXPECT_EQ(texts["patternbed:cells"], "74");
  EXPECT_EQ(texts["patternbed:frames"], "100");
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].string());
    const int left = static_cast<int>(i % 9) * 320;
    const int top = static_cast<int>(i / 9) * 260;
    std::string digest;
    std::string error;
    ASSERT_TRUE(FileSha256(files[i].string(), digest, error));
    digests += digest + "  " + files[i].string() + "\n";
    int labelled = 0;
    for (int y = top; y < top + 20; ++y)
      for (int x = left; x < left + 320; ++x) labelled += at(x, y) != 0 ? 1 : 0;
    EXPECT_GT(labelled, 40) << "the label is drawn";
    if (files[i].filename() == "broken.xml") {
      EXPECT_EQ(texts["patternbed:errors"].rfind(files[i].string() + ":", 0), 0u) << texts["patternbed:errors"];
      int red = 0;
      for (int y = top + 20; y < top + 260; ++y)
        for (int x = left; x < left + 320; ++x) red += at(x, y) == 0xFF6060u ? 1 : 0;
      EXPECT_GT(red, 100) << "the error is shown in its cell";
      continue;
    }
    ProgramOptions still = Options(PathOf("still.png"), 100, 100, false);
    still.patternPath = files[i].string();
    still.patternPaths = {still.patternPath};
    ASSERT_EQ(RunCapture(still), 0);
    const Frame own = ReadPngRgb(still.capturePath);
    ASSERT_EQ(own.size(), std::size_t{ScreenWidth} * ScreenHeight);
    EXPECT_EQ(PixelsNotHalved(sheet, left, top + 20, own), 0) << "pixels of the cell that are not the halved still";
  }
  int lit = 0;
  for (int y = 8 * 260; y < 9 * 260; ++y)
    for (int x = 2 * 320; x < 9 * 320; ++x) lit += at(x, y) != 0 ? 1 : 0;
  EXPECT_EQ(lit, 0) << "the cells after the last are black";
  EXPECT_EQ(texts["patternbed:patterns"], digests) << "each file's SHA-256 as sha256sum prints it, in cell order";

  const std::vector<std::uint8_t> first = ReadWholeFile(options.capturePath);
  ASSERT_EQ(RunCapture(options), 0);
  EXPECT_TRUE(ReadWholeFile(options.capturePath) == first) << "a second run wrote other bytes";
}

// A key log replays into every cell as into each barrage's own still: here the target
// moves right for 30 frames, which the aimed barrage follows.
TEST_F(CaptureTest, ContactSheetReplaysTheKeyLogIntoEveryCell) {
  const std::string aimed = std::string(PATTERNBED_NOIZ2SA_DIR) + "/boss/[Guwange]_round_3_boss_fast_3way.xml";
  const std::string other = std::string(PATTERNBED_NOIZ2SA_DIR) + "/zako/3waychase.xml";
  ProgramOptions options = Options(PathOf("keys.png"), 120, 120, false);
  options.keysPath = WriteFile("keys.txt", "10 right down\n40 right up\n");
  options.patternPath = other;
  options.patternPaths = {other, aimed};
  ASSERT_EQ(RunCapture(options), 0);
  DecodedPng sheet;
  ASSERT_TRUE(DecodePngFromFile(options.capturePath.c_str(), sheet));
  ASSERT_EQ(sheet.width, 640) << "two cells: two across";
  EXPECT_EQ(PngTexts(options.capturePath)["patternbed:keys"], options.keysPath);
  const std::string paths[] = {aimed, other};  // name order: "/boss/..." before "/zako/..."
  for (int i = 0; i < 2; ++i) {
    ProgramOptions still = Options(PathOf("still.png"), 120, 120, false);
    still.keysPath = options.keysPath;
    still.patternPath = paths[i];
    still.patternPaths = {paths[i]};
    ASSERT_EQ(RunCapture(still), 0);
    EXPECT_EQ(PixelsNotHalved(sheet, 320 * i, 20, ReadPngRgb(still.capturePath)), 0) << paths[i];
  }
  ProgramOptions untouched = Options(PathOf("still.png"), 120, 120, false);
  untouched.patternPath = aimed;
  untouched.patternPaths = {aimed};
  ASSERT_EQ(RunCapture(untouched), 0);
  EXPECT_GT(PixelsNotHalved(sheet, 0, 20, ReadPngRgb(untouched.capturePath)), 0) << "the keys changed the frame";
}

// A library of 401 files is refused, as are a folder without a pattern, an animation and a
// bad key log.
TEST_F(CaptureTest, ContactSheetRefusals) {
  const std::filesystem::path big = dir_ / "big";
  std::filesystem::create_directory(big);
  for (int i = 0; i < 401; ++i) std::ofstream(big / ("p" + std::to_string(i) + ".xml")) << "x";
  const std::filesystem::path empty = dir_ / "empty";
  std::filesystem::create_directory(empty);
  std::ofstream(empty / "readme.txt") << "x";
  const std::filesystem::path one = dir_ / "one";
  std::filesystem::create_directory(one);
  std::ofstream(one / "a.xml") << "x";
  struct Case {
    std::filesystem::path folder;
    bool animation;
    const char* name;
    bool badKeys;
  } cases[] = {{big, false, "401 files", false},
               {empty, false, "no .xml", false},
               {big, true, "an animation", false},
               {one, false, "a bad key log", true}};
  for (const Case& c : cases) {
    ProgramOptions options = Options(PathOf(c.animation ? "s.webp" : "s.png"), 1, 5, c.animation);
    if (c.badKeys) options.keysPath = WriteFile("bad.txt", "1 q down\n");
    options.patternPath = c.folder.string();
    options.patternPaths = {options.patternPath};
    EXPECT_EQ(RunCapture(options), 2) << c.name;
    EXPECT_FALSE(std::filesystem::exists(options.capturePath)) << c.name;
  }
  // 400 is the most: the same folder less one file makes a sheet.
  std::filesystem::remove(big / "p0.xml");
  ProgramOptions options = Options(PathOf("s.png"), 1, 1, false);
  options.patternPath = big.string();
  options.patternPaths = {options.patternPath};
  EXPECT_EQ(RunCapture(options), 0);
  std::map<std::string, std::string> texts = PngTexts(options.capturePath);
  EXPECT_EQ(texts["patternbed:cells"], "400");
  EXPECT_EQ(std::count(texts["patternbed:errors"].begin(), texts["patternbed:errors"].end(), '\n'), 400)
      << "every file's error";
}

TEST_F(CaptureTest, SettingsAreStoredInPngTextAndWebpXmp) {
  // The shipped sheet's SHA-256, as `sha256sum assets/gliv.png` prints it (make_gliv.py --check
  // keeps its bytes).
  const std::string gliv = "e9d507f5db487625e0f19345ee5a721ad871909dd155ebe3bd6dec709412557f";
  ProgramOptions options = Options(PathOf("s.png"), 7, 7, false);
  options.angleStep = -0.125;
  options.speed = 2.5;
  options.keysPath = WriteFile("k.txt", "abc");  // not a valid log: refused before anything runs
  EXPECT_EQ(RunCapture(options), 2);
  EXPECT_FALSE(std::filesystem::exists(options.capturePath));
  options.keysPath.clear();
  // A sheet that is no picture would leave the bullets invisible: refused, nothing written.
  options.sheetPath = WriteFile("abc.png", "abc");
  EXPECT_EQ(RunCapture(options), 2);
  EXPECT_FALSE(std::filesystem::exists(options.capturePath));
  options.sheetPath = Sheet;
  ASSERT_EQ(RunCapture(options), 0);
  std::map<std::string, std::string> texts = PngTexts(options.capturePath);
  EXPECT_EQ(texts["patternbed:mode"], "spirals");
  EXPECT_EQ(texts["patternbed:frames"], "7");
  EXPECT_EQ(texts["patternbed:angle-step"], "-0.125");
  EXPECT_EQ(texts["patternbed:speed"], "2.5");
  EXPECT_EQ(texts["patternbed:sheet"], options.sheetPath);
  EXPECT_EQ(texts["patternbed:sheet-sha256"], gliv);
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
