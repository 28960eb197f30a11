// The player's frame: keys, moves, hits and grazes, and its picture.
#include "player/player_run.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// The ring's radius: a bullet sprite's half width, so it reads as a ship among bullets.
constexpr int RingRadius = 9;
// The status line sits between the field's border and the help lines.
constexpr int StatusX = 80;
constexpr int StatusY = 420;
// While flashing the player shows for this many frames and hides for as many.
constexpr int BlinkFrames = 3;

// A filled disc of whole rows around (x, y).
void FillDisc(int x, int y, double radius, ColorValue color) {
  const int reach = static_cast<int>(radius);
  for (int dy = -reach; dy <= reach; ++dy) {
    const int half = static_cast<int>(std::sqrt(radius * radius - dy * dy));
    DrawLine(x - half, y + dy, x + half + 1, y + dy, color, 1);
  }
}

}  // namespace

void DrawRing(int x, int y, int radius, ColorValue color) {
  for (int dx = 0; dx * dx * 2 <= radius * radius + radius; ++dx) {
    const int dy = static_cast<int>(std::lround(std::sqrt(radius * radius - dx * dx)));
    const int points[8][2] = {{dx, dy}, {-dx, dy}, {dx, -dy}, {-dx, -dy}, {dy, dx}, {-dy, dx}, {dy, -dx}, {-dy, -dx}};
    for (const auto& p : points) DrawLine(x + p[0], y + p[1], x + p[0] + 1, y + p[1], color, 1);
  }
}

ContactRadii RadiiOr(std::optional<double> hitbox, std::optional<double> bullet) {
  const ContactRadii defaults;
  return ContactRadii{hitbox.value_or(defaults.hitbox), bullet.value_or(defaults.bullet)};
}

PlayerInput PlayerInputOf(const std::uint8_t keys[KeyStateCount]) {
  return PlayerInput{keys[KeyLeft] != 0, keys[KeyRight] != 0, keys[KeyUp] != 0, keys[KeyDown] != 0,
                     keys[KeyLeftShift] != 0 || keys[KeyRightShift] != 0};
}

void RestartPlayer(PlayerRun& player) {
  player.x = PlayerStartX;
  player.y = PlayerStartY;
  player.focused = false;
  player.flash = 0;
  player.frame = 0;
  player.firstHitFrame = 0;
}

void StepPlayer(PlayerRun& player, const PlayerInput& input) {
  player.frame += 1;
  if (player.flash > 0) player.flash -= 1;
  player.focused = input.focus;
  MovePlayer(player.x, player.y, input);
}

bool TouchPlayer(PlayerRun& player, double bx, double by, std::int32_t& grazed) {
  switch (ContactOf(bx - player.x, by - player.y, player.radii)) {
    case Contact::Hit:
      player.hits += 1;
      player.flash = HitFlashFrames;
      if (player.firstHitFrame == 0) player.firstHitFrame = player.frame;
      return true;
    case Contact::Graze:
      if (grazed == 0) {
        grazed = 1;
        player.grazes += 1;
      }
      return false;
    default:
      return false;
  }
}

void DrawPlayerStatus(const PlayerRun& player, ColorValue color) {
  // Fixed columns, so the numbers stay where the eye (and a test) looks for them.
  const std::string first = player.firstHitFrame > 0 ? std::to_string(player.firstHitFrame) : "-";
  DrawFormattedText(StatusX, StatusY, color, "hits %-6lld grazes %-6lld first hit %s",
                    static_cast<long long>(player.hits), static_cast<long long>(player.grazes), first.c_str());
}

void DrawPlayer(const PlayerRun& player) {
  // Counting down from HitFlashFrames: shown for BlinkFrames, hidden for as many, and so on.
  if (player.flash > 0 && ((HitFlashFrames - player.flash) / BlinkFrames) % 2 == 1) return;
  const ColorValue ring = player.flash > 0 ? RgbColor(255, 64, 64) : RgbColor(255, 255, 0);
  DrawRing(player.x, player.y, RingRadius, ring);
  DrawRing(player.x, player.y, RingRadius - 1, ring);
  // A notch above the centre, so the ring reads as a ship facing up the field.
  DrawLine(player.x, player.y - RingRadius - 4, player.x, player.y - RingRadius, ring, 1);
  if (player.focused) FillDisc(player.x, player.y, std::max(1.0, player.radii.hitbox), RgbColor(255, 255, 255));
}
