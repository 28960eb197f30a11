// Keys, target and text of the barrage program.
#include "barrage/barrage_controls.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "barrage/barrage_state.h"
#include "barrage/pattern_watch.h"
#include "beside/beside_state.h"
#include "bullets/controls.h"
#include "display/frame_rate.h"
#include "keylog/key_session.h"

namespace {
// The design's live count line, code page 932: 敵弾総数 %d発
constexpr const char* CountLine = "\x93\x47\x92\x65\x91\x8d\x90\x94 %d\x94\xad";
// Error text: up to two lines from the text column to the window's right edge, in the band
// between the status and the field's border at y 80.
constexpr int ErrorX = 80;
constexpr int ErrorY = 40;
constexpr int ErrorLineHeight = 16;
constexpr int ErrorCells = (ScreenWidth - ErrorX) / 8;
// A line breaks at a space only when that keeps at least half of it; else mid-word.
constexpr int ErrorBreakCells = ErrorCells / 2;
// The file name stops a clear cell short of the count at x 417: 41 cells from x 80 end at x 408.
constexpr int NameCells = 41;
// "…" in code page 932: a two-byte character, two cells wide.
constexpr const char* Ellipsis = "\x81\x63";
constexpr int EllipsisCells = 2;
// The second line's settings, from x 80, stop a cell short of the meter's figure at x 417;
// the pause and practice words start a cell after a nine-cell figure ("FPS 100.0").
constexpr int SettingsCells = 41;
constexpr int ModeWordsX = 497;

bool WentDown(const std::uint8_t keys[KeyStateCount], const std::uint8_t previous[KeyStateCount], int key) {
  return keys[key] == 1 && previous[key] == 0;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Bytes of the longest start of text[from, ...) that takes at most `cells` cells, never half a
// two-byte character. A lead byte takes two cells, as text drawing lays it out, even alone at the end.
std::size_t BytesWithin(const std::string& text, std::size_t from, int cells) {
  std::size_t at = from;
  int used = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const bool wide = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (used + (wide ? 2 : 1) > cells) break;
    used += wide ? 2 : 1;
    at += wide && at + 1 < text.size() ? 2 : 1;
  }
  return at - from;
}
}  // namespace

std::string FitCells(const std::string& text, int cells) {
  if (BytesWithin(text, 0, cells) == text.size()) return text;
  return text.substr(0, BytesWithin(text, 0, cells - EllipsisCells)) + Ellipsis;
}

std::vector<std::string> ErrorLines(const std::string& error) {
  const std::size_t first = BytesWithin(error, 0, ErrorCells);
  if (first == error.size()) return {error};
  // Break at the last space that fits, if it keeps half the line; the space itself is dropped.
  std::size_t end = first;
  std::size_t next = first;
  const std::size_t space = error.rfind(' ', first);
  if (space != std::string::npos && BytesWithin(error, 0, ErrorBreakCells) <= space) {
    end = space;
    next = space + 1;
  }
  return {error.substr(0, end), FitCells(error.substr(next), ErrorCells)};
}

std::string BarrageWindowTitle(const std::string& path) { return BaseName(path) + " - patternbed"; }

BarrageRequests RunBarrageControls(const std::uint8_t keys[KeyStateCount], const std::uint8_t previous[KeyStateCount]) {
  if (keys[KeyA] == 1) Barrage.rank += RankStepPerFrame;
  if (keys[KeyZ] == 1) Barrage.rank -= RankStepPerFrame;
  Barrage.rank = std::clamp(Barrage.rank, 0.0, 1.0);
  if (keys[KeyS] == 1) Barrage.speedScale += SpeedScaleStepPerFrame;
  if (keys[KeyX] == 1) Barrage.speedScale -= SpeedScaleStepPerFrame;
  if (Barrage.speedScale < MinimumSpeedScale) Barrage.speedScale = MinimumSpeedScale;

  if (WentDown(keys, previous, KeySpace)) Barrage.paused = !Barrage.paused;
  BarrageRequests requests{};
  requests.restart = WentDown(keys, previous, KeyR);
  requests.step = Barrage.paused && WentDown(keys, previous, KeyPeriod);
  requests.flip = (WentDown(keys, previous, KeyPageDown) ? 1 : 0) - (WentDown(keys, previous, KeyPageUp) ? 1 : 0);
  return requests;
}

void DrawBarrageStatus(const std::string& place, std::int64_t frame, const char* mode) {
  // The running barrage's own file, or the watched one while none has loaded yet.
  const std::string name = BaseName(Barrage.document->nodes.empty() ? Watch.path : Barrage.document->path);
  // The place first, so that a long name cannot push it off.
  const std::string line = place.empty() ? name : place + "  " + name;
  DrawText(80, 0, FitCells(line, NameCells).c_str(), HudColor, 0);
  // The settings end a cell before the meter's figure at x 417 however long they grow; the
  // pause and practice words stand after the figure, where they always fit.
  char settings[96];
  std::snprintf(settings, sizeof settings, "rank %.2f  speed %.2f  refused %lld", Barrage.rank, Barrage.speedScale,
                static_cast<long long>(Barrage.shownRefused));
  DrawFormattedText(80, 20, HudColor, "%.*s", SettingsCells, settings);
  const std::string words = std::string(Barrage.paused ? "  PAUSED" : "") + mode;
  if (!words.empty()) DrawText(ModeWordsX, 20, words.c_str() + 2, HudColor, 0);
  // Right of the player's status line, which ends by cell 44 however large its counts.
  DrawFormattedText(448, 420, HudColor, "frame %lld", static_cast<long long>(frame));
  DrawFormattedText(417, 0, HudColor, CountLine, Barrage.shownBullets);
  // The analysis keys join the first help line when the analysis runs; both forms fit 70 cells.
  const bool analysis = Beside.enabled && Beside.work != nullptr;
  const char* help = place.empty() ? (analysis ? "A/Z rank  S/X speed  arrows move  Shift focus  W way  T tight  V safe"
                                               : "A/Z rank  S/X speed  arrows move  Shift focus")
                                   : (analysis ? "A/Z rank S/X speed arrows/Shift move PgUp/Dn file W way T tight V safe"
                                               : "A/Z rank  S/X speed  arrows move  Shift focus  PgUp/PgDn file");
  DrawText(80, 440, help, HudColor, 0);
  DrawText(80, 460, "R restart Space pause . step BkSp back [ ] 5s Tab slow Esc quit", HudColor, 0);
}

void DrawBarrageError() {
  // The analysis's line shares the error's band: an error, when there is one, matters more.
  if (ShownError.empty()) {
    DrawBesideLine();
    return;
  }
  // A replay's row stands where the second line would: the error keeps one line then, and is
  // whole on standard error as always.
  const std::vector<std::string> lines =
      ReplayStatus().empty() ? ErrorLines(ShownError) : std::vector<std::string>{FitCells(ShownError, ErrorCells)};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DrawText(ErrorX, ErrorY + ErrorLineHeight * static_cast<int>(i), lines[i].c_str(), RgbColor(255, 96, 96), 0);
  }
}
