// The bullet task: flies straight at constant velocity, drawn turned along its path,
// and ends itself once its position lies on or outside the culling box.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "tasks/task_pool.h"

// The layout of a bullet task's data area.
struct BulletData {
  double x;  // position, screen pixels
  double y;
  double vx;  // velocity, pixels per frame
  double vy;
  std::int32_t originX;  // the firing point, truncated toward zero
  std::int32_t originY;
  std::int32_t image;  // index into BulletImages
  std::int32_t grazed;  // 1 once it grazed the player, who is grazed once per bullet
};
static_assert(sizeof(BulletData) <= sizeof(Task::data));

constexpr int BulletImageCount = 9;
// The tiles cut from the sprite sheet at start-up; all 0 when it did not load.
extern ImageHandle BulletImages[BulletImageCount];

// The culling box: 12 pixels (half a sprite) outside the field border on every side.
constexpr double CullLeft = 68.0;
constexpr double CullRight = 572.0;
constexpr double CullTop = 68.0;
constexpr double CullBottom = 412.0;

// True once a centre lies on or outside the culling box: the bullet ends in this frame,
// after the player's test, so the frame it crosses the line in still tests it.
inline bool OutsideCullBox(double x, double y) {
  return x >= CullRight || x <= CullLeft || y >= CullBottom || y <= CullTop;
}

BulletData* BulletOf(Task* task);
// The direction from the firing point to the bullet: 0 straight up, growing clockwise.
double BulletHeading(const BulletData* bullet);

// Fires one bullet from (x, y) and returns its task; does nothing at all and returns
// nullptr when the pool is exhausted.
Task* SpawnBullet(int image, double x, double y, double angle, double speed);
// The bullet's routine: move, draw turned along the path, then cull.
void UpdateBullet(Task* task);
// Its two halves, for routines that do more between them: one frame's move, then the
// draw and the cull.
void MoveBullet(BulletData* bullet);
void ShowBullet(Task* task, const BulletData* bullet);
// The draw alone: the sprite turned along the path, where the bullet stands.
void DrawBullet(const BulletData* bullet);
