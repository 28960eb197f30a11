// Keys change the settings once per frame while held; then the status text is drawn.
#include "bullets/controls.h"

#include "display/frame_rate.h"
#include "tasks/task_pool.h"

namespace {
// The texts are code page 932 bytes, as the font path reads them.
constexpr const char* AngleLine = "\x94\xad\x8e\xcb\x8a\x70\x93\x78 %.03f";       // 発射角度 %.03f
constexpr const char* SpeedLine = "\x93\x47\x92\x65\x91\xac\x93\x78 %.02f";       // 敵弾速度 %.02f
constexpr const char* CountLine = "\x93\x47\x92\x65\x91\x8d\x90\x94 %d\x94\xad";  // 敵弾総数 %d発
constexpr const char* AngleHelp =
    "A\x81\xccZ\x82\xc5\x93\x47\x92\x65\x94\xad\x8e\xcb\x8a\x70\x93\x78\x95\xcf\x8d\x58";  // A⇔Zで敵弾発射角度変更
constexpr const char* SpeedHelp =
    "S\x81\xccX\x82\xc5\x93\x47\x92\x65\x91\xac\x93\x78\x95\xcf\x8d\x58";  // S⇔Xで敵弾速度変更
}  // namespace

void RunControls(double& angleStep, double& bulletSpeed, const std::uint8_t keys[KeyStateCount]) {
  TuneSettings(angleStep, bulletSpeed, keys);
  DrawControlsText(angleStep, bulletSpeed, LiveBulletCount);
}

void TuneSettings(double& angleStep, double& bulletSpeed, const std::uint8_t keys[KeyStateCount]) {
  if (keys[KeyZ] == 1) angleStep -= AngleStepPerFrame;
  if (keys[KeyA] == 1) angleStep += AngleStepPerFrame;
  if (keys[KeyX] == 1) bulletSpeed -= SpeedStepPerFrame;
  if (keys[KeyS] == 1) bulletSpeed += SpeedStepPerFrame;
  if (bulletSpeed < MinimumBulletSpeed) bulletSpeed = MinimumBulletSpeed;
}

void DrawControlsText(double angleStep, double bulletSpeed, std::int32_t bullets) {
  DrawFormattedText(80, 0, HudColor, AngleLine, angleStep);
  DrawFormattedText(80, 20, HudColor, SpeedLine, bulletSpeed);
  DrawFormattedText(417, 0, HudColor, CountLine, bullets);
  DrawText(80, 440, AngleHelp, HudColor, 0);
  DrawText(80, 460, SpeedHelp, HudColor, 0);
}
