// The live tuning of the pattern by the A, Z, S and X keys, and the five lines of
// status and help text. One step of the frame loop, after the emitters fire.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int KeyZ = 0x2C;
constexpr int KeyA = 0x1E;
constexpr int KeyX = 0x2D;
constexpr int KeyS = 0x1F;

constexpr double AngleStepPerFrame = 0.001;
constexpr double SpeedStepPerFrame = 0.01;
constexpr double MinimumBulletSpeed = 0.1;

void RunControls(double& angleStep, double& bulletSpeed, const std::uint8_t keys[KeyStateCount]);
// Its two halves: the keys change the settings; the status and help text is drawn.
void TuneSettings(double& angleStep, double& bulletSpeed, const std::uint8_t keys[KeyStateCount]);
// `bullets` is the count the frame shows: the bullets listed before its pass.
void DrawControlsText(double angleStep, double bulletSpeed, std::int32_t bullets);
