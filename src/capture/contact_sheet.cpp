// A contact sheet: each barrage run off-screen to frame N like a still capture, its frame
// halved into the sheet; labels and errors drawn through the platform in the program's font.
#include "capture/contact_sheet.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "barrage/barrage_program.h"
#include "progress/progress_line.h"
#include "capture/capture_settings.h"
#include "keylog/key_log.h"
#include "library/pattern_library.h"
#include "platform/imagefile/image_file.h"

namespace {

using Pixels = std::vector<ColorValue>;

// Single-byte cells of the 16-pixel font, leaving a gap before the next cell.
constexpr int LabelCells = SheetCellWidth / 8 - 2;
constexpr int ErrorLines = SheetPictureHeight / 16 - 1;

int Fail(const std::string& message) {
  std::fprintf(stderr, "patternbed: %s\n", message.c_str());
  return UsageExitCode;
}

// Keeps frame `wanted` of an off-screen run, replaying the key log (if any) into it.
struct FrameKeeper {
  std::int64_t wanted = 0;
  Pixels frame;
  KeyReplay replay;
};

void KeysForFrame(void* context, std::int64_t frame, std::uint8_t keys[KeyStateCount]) {
  ReplayKeys(static_cast<FrameKeeper*>(context)->replay, frame, keys);
}

bool KeepFrame(void* context, std::int64_t frame, const ColorValue* pixels) {
  auto& keeper = *static_cast<FrameKeeper*>(context);
  if (frame == keeper.wanted) keeper.frame.assign(pixels, pixels + ScreenWidth * ScreenHeight);
  return frame < keeper.wanted;
}

// Frame `options.lastFrame` of the barrage in `path`, as its own still capture with the
// same options and key log draws it; empty if the run stopped early.
Pixels BarrageFrame(const ProgramOptions& options, const KeyLog* keys, const std::string& path) {
  ProgramOptions one = options;
  one.patternPath = path;
  one.patternPaths = {path};
  FrameKeeper keeper;
  keeper.wanted = options.lastFrame;
  keeper.replay.log = keys;
  OffscreenRun run;
  run.lastFrame = options.lastFrame;
  run.keysForFrame = KeysForFrame;
  run.takeFrame = KeepFrame;
  run.context = &keeper;
  if (SelectOffscreen(run) != 0) return {};
  if (RunBarrageProgram(one) != 0) return {};
  return keeper.frame;
}

// Text only the font's single-byte cells show as themselves: other bytes become '?'.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return out;
}

// A name that fits the label: too long, it keeps its start and its end around "...".
std::string LabelText(const std::string& name) {
  const std::string text = Printable(name);
  if (static_cast<int>(text.size()) <= LabelCells) return text;
  const std::size_t tail = LabelCells / 2;
  return text.substr(0, LabelCells - 3 - tail) + "..." + text.substr(text.size() - tail);
}

// One off-screen frame holding lines of text from (x, y), a line every 16 pixels.
Pixels TextFrame(const std::vector<std::string>& lines, int x, int y, ColorValue color) {
  FrameKeeper keeper;
  keeper.wanted = 1;
  OffscreenRun run;
  run.lastFrame = 1;
  run.takeFrame = KeepFrame;
  run.context = &keeper;
  if (SelectOffscreen(run) != 0 || StartPlatform() != 0) return Pixels(ScreenWidth * ScreenHeight, 0);
  ClearScreen();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DrawText(x, y + 16 * static_cast<int>(i), lines[i].c_str(), color, 0);
  }
  PresentFrame();
  StopPlatform();
  return keeper.frame;
}

// The error, cut into lines that fit the cell.
std::vector<std::string> ErrorLinesOf(const std::string& error) {
  const std::string text = Printable(error);
  const std::size_t width = LabelCells - 1;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size() && static_cast<int>(lines.size()) < ErrorLines; at += width) {
    lines.push_back(text.substr(at, width));
  }
  return lines;
}

struct Sheet {
  int width = 0;
  int height = 0;
  Pixels pixels;
};

// Copies the top-left w x h of a frame to (left, top) of the sheet.
void Place(Sheet& sheet, const Pixels& frame, int left, int top, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      sheet.pixels[static_cast<std::size_t>(top + y) * sheet.width + left + x] = frame[y * ScreenWidth + x] & 0xFFFFFFu;
    }
  }
}

// The frame halved, each pixel the rounded mean of its 2 x 2 block, to (left, top).
void PlaceHalved(Sheet& sheet, const Pixels& frame, int left, int top) {
  for (int y = 0; y < SheetPictureHeight; ++y) {
    for (int x = 0; x < SheetCellWidth; ++x) {
      const ColorValue* block = &frame[static_cast<std::size_t>(2 * y) * ScreenWidth + 2 * x];
      const ColorValue four[] = {block[0], block[1], block[ScreenWidth], block[ScreenWidth + 1]};
      ColorValue mean = 0;
      for (const int shift : {16, 8, 0}) {
        ColorValue sum = 2;
        for (const ColorValue p : four) sum += p >> shift & 0xFF;
        mean |= (sum / 4) << shift;
      }
      sheet.pixels[static_cast<std::size_t>(top + y) * sheet.width + left + x] = mean;
    }
  }
}

}  // namespace

int SheetColumns(int cells) {
  int columns = 1;
  while (columns * columns < cells) ++columns;
  return columns;
}

int RunContactSheet(const ProgramOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  if (options.animation) return Fail("a contact sheet is a still: --frames N, written as .png");
  const std::string& out = options.capturePath;
  const std::size_t dot = out.rfind('.');
  std::string extension = dot == std::string::npos ? "" : out.substr(dot);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension != ".png") return Fail("a contact sheet is written as .png ('" + out + "')");
  PatternLibrary library;
  std::string error;
  if (!ListLibrary(options.patternPaths, library, error)) return Fail(error);

  KeyLog keys;
  if (!options.keysPath.empty() && !ReadKeyLog(options.keysPath, keys, error)) return Fail(error);
  CaptureInputs inputs;
  inputs.contactSheet = true;
  if (!TakeSheet(options, inputs, error)) return Fail(error);
  if (!options.keysPath.empty()) FileSha256(options.keysPath, inputs.keysSha256, error);
  for (const std::string& input : library.paths) {
    if (SameExistingFile(input, out) || SameExistingFile(inputs.sheetPath, out) ||
        (!options.keysPath.empty() && SameExistingFile(options.keysPath, out))) {
      return Fail("'" + out + "' is a file the capture reads; write to another name");
    }
  }
  ImageSettings settings = CaptureSettings(options, inputs);
  const int count = static_cast<int>(library.paths.size());
  settings.push_back({"cells", std::to_string(count)});

  OutputFile output;
  if (!CreateOutputFile(out, output, error)) return Fail(error);
  Sheet sheet;
  const int columns = SheetColumns(count);
  sheet.width = columns * SheetCellWidth;
  sheet.height = (count + columns - 1) / columns * SheetCellHeight;
  sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, 0);
  ProgressLine progress;
  StartProgress(progress, count);
  // One setting for all the files, as a PNG reader keeps only so many text chunks (libpng
  // 1,000 by default): "SHA256  PATH" lines, as sha256sum prints and checks them.
  std::string digests;
  std::string errors;
  for (int i = 0; i < count; ++i) {
    const std::string& path = library.paths[static_cast<std::size_t>(i)];
    std::string digest;
    std::string unread;
    const bool readable = FileSha256(path, digest, unread);
    digests += (readable ? digest : std::string(64, '-')) + "  " + path + "\n";
    const int left = i % columns * SheetCellWidth;
    const int top = i / columns * SheetCellHeight;
    Place(sheet, TextFrame({LabelText(library.names[static_cast<std::size_t>(i)])}, 2, 2, RgbColor(255, 255, 255)),
          left, top, SheetCellWidth, SheetLabelHeight);
    std::string problem;
    Pixels frame;
    if (CheckPatternFile(path, problem)) {
      frame = BarrageFrame(options, options.keysPath.empty() ? nullptr : &keys, path);
      std::string after;
      if (frame.empty()) {
        problem = path + ": the barrage stopped before frame " + std::to_string(options.lastFrame);
      } else if (!FileSha256(path, after, unread) || after != digest) {
        problem = path + ": changed during the capture";
      }
    }
    if (problem.empty()) {
      PlaceHalved(sheet, frame, left, top + SheetLabelHeight);
    } else {
      errors += problem + "\n";
      Place(sheet, TextFrame(ErrorLinesOf(problem), 4, 4, RgbColor(255, 96, 96)), left, top + SheetLabelHeight,
            SheetCellWidth, SheetPictureHeight);
    }
    ShowProgress(progress, i + 1);
  }
  EndProgress(progress);
  settings.push_back({"patterns", digests});
  if (!errors.empty()) settings.push_back({"errors", errors});

  ImageBytes bytes;
  if (!EncodePng(sheet.pixels.data(), sheet.width, sheet.height, settings, bytes)) {
    DiscardOutputFile(output);
    return Fail("libpng could not encode the sheet");
  }
  if (!WriteOutputFile(output, bytes, error)) {
    DiscardOutputFile(output);
    return Fail(error);
  }
  if (!CommitOutputFile(output, error)) return Fail(error);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "patternbed: wrote frame %lld of %d barrages to %s (%d x %d), %zu bytes, in %.2f s\n",
               static_cast<long long>(options.lastFrame), count, out.c_str(), sheet.width, sheet.height, bytes.size(),
               seconds);
  return 0;
}
