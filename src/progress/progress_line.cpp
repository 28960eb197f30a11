// A one-line percentage bar on standard error, rewritten in place.
#include "progress/progress_line.h"

#include <cstdio>

#include "platform/imagefile/image_file.h"

namespace {
constexpr auto RedrawInterval = std::chrono::milliseconds(100);
constexpr int BarWidth = 30;
}  // namespace

void StartProgress(ProgressLine& progress, std::int64_t totalFrames) {
  // The reset clears `report` and `reportContext` too, so a caller sets them after this call.
  progress = ProgressLine{};
  progress.shown = StandardErrorIsTerminal();
  progress.total = totalFrames;
}

void ShowProgress(ProgressLine& progress, std::int64_t frame) {
  if (progress.report != nullptr) progress.report(progress.reportContext, frame);
  if (!progress.shown) return;
  const auto now = std::chrono::steady_clock::now();
  // The first call and the final frame skip the interval, so the bar appears at once and ends
  // full.
  if (progress.drawn && now - progress.lastDrawn < RedrawInterval && frame != progress.total) return;
  progress.lastDrawn = now;
  progress.drawn = true;
  // Rounds down, so only the last frame fills the bar: of 600 frames, 599 gives 29 marks and 600
  // gives 30. The total must not be zero here.
  const int filled = static_cast<int>(frame * BarWidth / progress.total);
  char bar[BarWidth + 1];
  for (int i = 0; i < BarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[BarWidth] = '\0';
  std::fprintf(stderr, "\rpatternbed: [%s] frame %lld of %lld (%d%%)", bar, static_cast<long long>(frame),
               static_cast<long long>(progress.total), static_cast<int>(frame * 100 / progress.total));
  std::fflush(stderr);
}

void EndProgress(ProgressLine& progress) {
  if (progress.drawn) std::fputs("\r\033[K", stderr);
  // A second call then writes nothing, and a later frame draws without waiting.
  progress.drawn = false;
}
