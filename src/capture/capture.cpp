// Capture: the program's own frame loop run against the platform's off-screen mode, so
// the frames written are the window's frames, then encoded and renamed into place.
#include "capture/capture.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "progress/progress_line.h"
#include "capture/capture_settings.h"
#include "capture/contact_sheet.h"
#include "keylog/key_log.h"
#include "library/pattern_library.h"
#include "platform/imagefile/image_file.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"

namespace {

// How often the pattern file is checked against its digest during a barrage capture.
constexpr std::int64_t PatternCheckFrames = 30;

// What the frame sink works on during the run.
struct CaptureRun {
  const ProgramOptions* options = nullptr;
  std::string patternSha256;             // the barrage's pattern file as the capture began
  KeyReplay replay;
  WebpAnimation* animation = nullptr;    // a WebP animation's encoder
  Mp4Video* video = nullptr;             // an MP4's encoder, writing into the output file
  std::vector<ColorValue> still;         // a still's frame, once it was presented
  std::int64_t taken = 0;                // frames that went into the output
  std::int64_t presented = 0;            // frames the loop presented
  std::int64_t fileBytes = 0;            // what an MP4 wrote into the output file
  bool encoderFailed = false;
  bool patternChanged = false;
  ProgressLine progress;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "patternbed: %s\n", message.c_str());
  return UsageExitCode;
}

// The file name's extension in lower case, without the dot; "" when there is none.
std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

bool IsMp4(const ProgramOptions& options) { return Extension(options.capturePath) == "mp4"; }

// Why the extension does not suit the capture; "" when it does.
std::string ExtensionProblem(const ProgramOptions& options) {
  const std::string extension = Extension(options.capturePath);
  const bool moving = extension == "webp" || extension == "mp4";
  if (extension == "png" ? !options.animation : moving && options.animation) return "";
  if (extension == "png" || moving) {
    return options.animation ? "an animation (--frames A:B) is written as .webp or .mp4, not ." + extension
                             : "a still (--frames N) is written as .png, not ." + extension +
                                   " (--frames N:N makes a one-frame ." + extension + ")";
  }
  return "unknown extension '" + (extension.empty() ? std::string("(none)") : "." + extension) + "' for '" +
         options.capturePath + "' (.png for a still, .webp or .mp4 for an animation)";
}

void KeysForFrame(void* context, std::int64_t frame, std::uint8_t keys[KeyStateCount]) {
  ReplayKeys(static_cast<CaptureRun*>(context)->replay, frame, keys);
}

// The barrage reloads a saved pattern file, so a save during the capture would make the
// frames show something else than the stored digest names.
bool PatternUnchanged(const CaptureRun& run) {
  std::string now;
  std::string error;
  return FileSha256(run.options->patternPath, now, error) && now == run.patternSha256;
}

bool TakeFrame(void* context, std::int64_t frame, const ColorValue* pixels) {
  CaptureRun& run = *static_cast<CaptureRun*>(context);
  const ProgramOptions& options = *run.options;
  run.presented = frame;
  ShowProgress(run.progress, frame);
  if (!options.patternPath.empty() && (frame % PatternCheckFrames == 0 || frame == options.lastFrame) &&
      !PatternUnchanged(run)) {
    run.patternChanged = true;
    return false;
  }
  if (frame < options.firstFrame) return true;
  if (run.video != nullptr) {
    if (!AddMp4Frame(run.video, pixels)) {
      run.encoderFailed = true;
      return false;
    }
  } else if (run.animation != nullptr) {
    if (!AddWebpFrame(run.animation, pixels)) {
      run.encoderFailed = true;
      return false;
    }
  } else if (frame == options.lastFrame) {
    run.still.assign(pixels, pixels + ScreenWidth * ScreenHeight);
  }
  run.taken += 1;
  return frame < options.lastFrame;
}

// The digests of the files the capture depends on; false with the reason when the sheet
// cannot be drawn with, which unlike the window's invisible bullets is an error here.
bool DigestInputs(const ProgramOptions& options, CaptureInputs& inputs, std::string& error) {
  if (!TakeSheet(options, inputs, error)) return false;
  std::string unread;
  if (!options.keysPath.empty()) FileSha256(options.keysPath, inputs.keysSha256, unread);
  if (!options.patternPath.empty()) FileSha256(options.patternPath, inputs.patternSha256, unread);
  return true;
}

// The player the run played, or null when it had none.
const PlayerRun* PlayedPlayer(const ProgramOptions& options) {
  if (!options.patternPath.empty()) return &Barrage.player;
  return options.player ? &SpiralPlayer : nullptr;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the frames and encodes them, into `bytes` or, for an MP4, straight into the output
// file; adds what the player took to the settings; false with the reason.
bool CaptureFrames(CaptureRun& run, ImageSettings& settings, OutputFile& output, ImageBytes& bytes,
                   std::string& error) {
  const ProgramOptions& options = *run.options;
  const bool mp4 = IsMp4(options);
  if (mp4) {
    run.video = StartMp4Video(output.descriptor, settings, error);
    if (run.video == nullptr) return false;
  } else if (options.animation) {
    run.animation = StartWebpAnimation();
    if (run.animation == nullptr) {
      error = "libwebp could not start an animation encoder";
      return false;
    }
  }
  OffscreenRun offscreen;
  offscreen.lastFrame = options.lastFrame;
  offscreen.keysForFrame = KeysForFrame;
  offscreen.takeFrame = TakeFrame;
  offscreen.context = &run;
  if (SelectOffscreen(offscreen) != 0) {
    error = "PATTERNBED_DRAW_PATH names a filler that is unknown or cannot run on this processor "
            "(portable, avx2, avx512)";
    return false;
  }
  StartProgress(run.progress, options.lastFrame);
  // The very loops the window runs, against the off-screen platform.
  const int status = options.patternPath.empty() ? RunProgram(SpiralSetupFrom(options)) : RunBarrageProgram(options);
  EndProgress(run.progress);
  const std::int64_t wanted = options.lastFrame - options.firstFrame + 1;
  if (const PlayerRun* player = PlayedPlayer(options)) AddPlayedSettings(settings, *player);
  if (run.patternChanged) {
    error = "'" + options.patternPath + "' changed during the capture; nothing was written";
  } else if (run.encoderFailed) {
    error = std::string(mp4 ? "libavcodec" : "libwebp") + " could not encode frame " + std::to_string(run.presented);
  } else if (status != 0 || run.taken != wanted) {
    error = "the program stopped after frame " + std::to_string(run.presented) + ", before frame " +
            std::to_string(options.lastFrame);
  } else if (mp4 ? !FinishMp4Video(run.video, settings, run.fileBytes)
                 : options.animation ? !FinishWebpAnimation(run.animation, settings, bytes)
                                     : !EncodePngStill(run.still.data(), settings, bytes)) {
    error = mp4 ? "libavformat could not finish '" + options.capturePath + "' (is the disk full?)"
                : options.animation ? "libwebp could not assemble the animation" : "libpng could not encode the frame";
  } else {
    return true;
  }
  return false;
}

}  // namespace

int RunCapture(const ProgramOptions& options) {
  if (NamesLibrary(options.patternPaths)) return RunContactSheet(options);
  const auto start = std::chrono::steady_clock::now();
  const std::string extensionProblem = ExtensionProblem(options);
  if (!extensionProblem.empty()) return Fail(extensionProblem);
  std::string error;
  // A pattern file that does not load is refused here; the window would show its error and
  // wait for a good save, which a capture cannot do.
  if (!options.patternPath.empty() && !CheckPatternFile(options.patternPath, error)) return Fail(error);

  CaptureRun run;
  run.options = &options;
  KeyLog keys;
  if (!options.keysPath.empty()) {
    if (!ReadKeyLog(options.keysPath, keys, error)) return Fail(error);
    run.replay.log = &keys;
  }
  CaptureInputs inputs;
  if (!DigestInputs(options, inputs, error)) return Fail(error);
  for (const std::string& input : {inputs.sheetPath, options.keysPath, options.patternPath}) {
    if (!input.empty() && SameExistingFile(input, options.capturePath)) {
      return Fail("'" + options.capturePath + "' is a file the capture reads; write to another name");
    }
  }
  ImageSettings settings = CaptureSettings(options, inputs);

  OutputFile output;
  if (!CreateOutputFile(options.capturePath, output, error)) return Fail(error);
  ImageBytes bytes;
  run.patternSha256 = inputs.patternSha256;
  const bool captured = CaptureFrames(run, settings, output, bytes, error);
  EndWebpAnimation(run.animation);
  run.animation = nullptr;
  EndMp4Video(run.video);
  run.video = nullptr;
  if (!captured || !WriteOutputFile(output, bytes, error)) {
    DiscardOutputFile(output);
    return Fail(error);
  }
  if (!CommitOutputFile(output, error)) return Fail(error);

  const double seconds = SecondsSince(start);
  const std::string frames = options.animation ? "frames " + std::to_string(options.firstFrame) + "-" +
                                                     std::to_string(options.lastFrame) + " (" +
                                                     std::to_string(run.taken) + " frames)"
                                               : "frame " + std::to_string(options.lastFrame);
  std::string played;
  if (const PlayerRun* player = PlayedPlayer(options)) {
    played = "; hits " + std::to_string(player->hits) + ", grazes " + std::to_string(player->grazes) +
             ", first hit " + (player->firstHitFrame > 0 ? "at frame " + std::to_string(player->firstHitFrame) : "none") +
             " (hitbox " + ExactNumber(player->radii.hitbox) + " px, bullet radius " +
             ExactNumber(player->radii.bullet) + " px)";
  }
  std::fprintf(stderr, "patternbed: wrote %s to %s, %zu bytes, in %.2f s (%.0f frames/s run)%s\n", frames.c_str(),
               options.capturePath.c_str(), IsMp4(options) ? static_cast<std::size_t>(run.fileBytes) : bytes.size(),
               seconds, seconds > 0 ? static_cast<double>(run.presented) / seconds : 0.0, played.c_str());
  return 0;
}
