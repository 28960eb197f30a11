// The settings stored in a capture.
#include "capture/capture_settings.h"

#include <charconv>
#include <cstdio>

#include "barrage/barrage_state.h"
#include "player/player_run.h"
#include "spirals/program.h"

#ifndef PATTERNBED_VERSION
// Used only when the build defines no version, so the file still compiles and the stored setting
// reads "unknown".
#define PATTERNBED_VERSION "unknown"
#endif

// std::to_chars without a format or precision picks the shortest digits that read back the same,
// so 0.1 becomes "0.1". It writes no terminating zero, so the string is built from the range up to
// result.ptr. 64 bytes hold any double in this form, which is why result.ec is not looked at.
std::string ExactNumber(double value) {
  char buffer[64];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool TakeSheet(const ProgramOptions& options, CaptureInputs& inputs, std::string& error) {
  // A note without a path means that no sheet was found, so the note itself becomes the error. A
  // note beside a path is only printed, and the capture goes on.
  if (options.sheetPath.empty() && !options.sheetNote.empty()) {
    error = options.sheetNote + "; nothing was written";
    return false;
  }
  if (!options.sheetNote.empty()) std::fprintf(stderr, "patternbed: note: %s\n", options.sheetNote.c_str());
  // The path is stored in `inputs` before the checks, and the reference reads that stored copy, so
  // the digest, the check and the "sheet" setting all name the same file.
  const std::string& path = inputs.sheetPath = SpiralSetupFrom(options).sheetPath;
  if (!FileSha256(path, inputs.sheetSha256, error)) {
    error = "the sprite sheet: " + error + "; nothing was written";
    return false;
  }
  // A digest only proves that the bytes can be read; this also refuses a file that is no usable
  // image.
  if (!SheetDrawable(path)) {
    error = "the sprite sheet '" + path + "' is not a PNG of at least " + std::to_string(SheetTileSize) + " x " +
            std::to_string(SheetTileSize) + " pixels that can be read; nothing was written";
    return false;
  }
  return true;
}

ImageSettings CaptureSettings(const ProgramOptions& options, const CaptureInputs& inputs) {
  const auto digest = [](const std::string& hex) { return hex.empty() ? std::string("unreadable") : hex; };
  ImageSettings settings;
  settings.push_back({"version", PATTERNBED_VERSION});
  const bool barrage = !options.patternPath.empty();
  settings.push_back({"mode", inputs.contactSheet ? "contact-sheet" : barrage ? "barrage" : "spirals"});
  // Frames 10 to 20 give "10:20" for an animation; a still of frame 20 gives just "20".
  settings.push_back({"frames", options.animation ? std::to_string(options.firstFrame) + ":" +
                                                        std::to_string(options.lastFrame)
                                                  : std::to_string(options.lastFrame)});
  if (inputs.contactSheet) {
    // What was named; each file of the library follows with its digest (pattern-1, ...).
    std::string library;
    for (const std::string& path : options.patternPaths) library += (library.empty() ? "" : "\n") + path;
    settings.push_back({"library", library});
  } else if (barrage) {
    settings.push_back({"pattern", options.patternPath});
    settings.push_back({"pattern-sha256", digest(inputs.patternSha256)});
  }
  if (barrage) {
    // Defaults are written out as values, so the capture names what it ran with even when an
    // option was left off.
    settings.push_back({"seed", std::to_string(options.seed.value_or(DefaultSeed))});
    settings.push_back({"rank", ExactNumber(options.rank.value_or(DefaultRank))});
    settings.push_back({"speed-scale", ExactNumber(options.speedScale.value_or(DefaultSpeedScale))});
  } else {
    const SpiralSetup setup = SpiralSetupFrom(options);
    settings.push_back({"angle-step", ExactNumber(setup.angleStep)});
    settings.push_back({"speed", ExactNumber(setup.bulletSpeed)});
  }
  if (barrage || options.player) {
    const ContactRadii radii = RadiiOr(options.hitbox, options.bulletRadius);
    // Only the spirals can run without a player, so only they need to say that it is on.
    if (!barrage) settings.push_back({"player", "on"});
    settings.push_back({"hitbox", ExactNumber(radii.hitbox)});
    settings.push_back({"bullet-radius", ExactNumber(radii.bullet)});
  }
  settings.push_back({"sheet", inputs.sheetPath});
  settings.push_back({"sheet-sha256", digest(inputs.sheetSha256)});
  if (!options.keysPath.empty()) {
    settings.push_back({"keys", options.keysPath});
    settings.push_back({"keys-sha256", digest(inputs.keysSha256)});
  }
  return settings;
}

void AddPlayedSettings(ImageSettings& settings, const PlayerRun& player) {
  settings.push_back({"hits", std::to_string(player.hits)});
  settings.push_back({"grazes", std::to_string(player.grazes)});
  // Frames count from 1, so a first hit frame of 0 means no hit.
  settings.push_back({"first-hit", player.firstHitFrame > 0 ? std::to_string(player.firstHitFrame) : "none"});
}
