// The progress of a long run (a capture, an analysis, a table) on standard error, drawn only
// when a person watches it there.
#pragma once

#include <chrono>
#include <cstdint>

struct ProgressLine {
  bool shown = false;  // standard error is a terminal
  std::int64_t total = 0;
  std::chrono::steady_clock::time_point lastDrawn{};
  bool drawn = false;  // a progress line is on the screen
  // Told of every frame as well, drawn or not (the window's analysis sends it on); may be null.
  void (*report)(void* context, std::int64_t frame) = nullptr;
  void* reportContext = nullptr;
};

// Decides once whether to draw at all.
void StartProgress(ProgressLine& progress, std::int64_t totalFrames);
// After each frame; redraws the line at most ten times a second.
void ShowProgress(ProgressLine& progress, std::int64_t frame);
// Clears the line, so that the summary or an error starts on a clean one.
void EndProgress(ProgressLine& progress);
