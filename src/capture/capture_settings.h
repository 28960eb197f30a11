// The settings a capture stores in its file, so that anyone can make the same capture again.
#pragma once

#include <string>

#include "platform/imagefile/image_file.h"
#include "options/options.h"
#include "player/player_run.h"

// What the settings name beyond the options: the files' digests ("" for a file that
// could not be read, stored as "unreadable").
struct CaptureInputs {
  std::string sheetPath;
  std::string sheetSha256;
  std::string patternSha256;
  std::string keysSha256;
  bool contactSheet = false;  // a sheet of a library: the names given, not one pattern
};

// The sheet the capture uses and its SHA-256 into `inputs`, saying which it is when the entry
// found it; or false with one line in `error` when there is none, or it cannot be read or
// would leave the bullets invisible: a capture refuses to draw a field of invisible bullets.
bool TakeSheet(const ProgramOptions& options, CaptureInputs& inputs, std::string& error);

// version, mode, frames; the pattern file with its SHA-256 (or, for a contact sheet, the
// files and folders named) and the barrage's seed, rank and speed scale, or the spirals'
// angle step and speed (given or built in); with the player ("player" on for the spirals),
// its hitbox and bullet radius; the sheet and key log with their SHA-256; in that order.
ImageSettings CaptureSettings(const ProgramOptions& options, const CaptureInputs& inputs);

// What the player took, known once the frames have run: hits, grazes and the frame of the
// first hit since the last restart ("none").
void AddPlayedSettings(ImageSettings& settings, const PlayerRun& player);

// The shortest text that reads back as exactly this value.
std::string ExactNumber(double value);
