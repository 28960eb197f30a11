// Firing, moving, drawing and culling bullets.
#include "bullets/bullet.h"

#include <cmath>
#include <new>

ImageHandle BulletImages[BulletImageCount];

BulletData* BulletOf(Task* task) { return std::launder(reinterpret_cast<BulletData*>(task->data)); }

void SpawnBullet(int image, double x, double y, double angle, double speed) {
  Task* task = AcquireTask(UpdateBullet);
  if (task == nullptr) return;
  const double vx = std::cos(angle) * speed;
  const double vy = std::sin(angle) * speed;
  LiveBulletCount += 1;
  new (task->data) BulletData{x, y, vx, vy, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), image};
}

void UpdateBullet(Task* task) {
  BulletData* b = BulletOf(task);
  b->x += b->vx;
  b->y += b->vy;
  // The direction from the firing point, 0 straight up and growing clockwise, so a sprite
  // that points up in the sheet points along the path.
  const double heading = std::atan2(b->x - b->originX, b->originY - b->y);
  DrawRotatedImage(static_cast<int>(b->x), static_cast<int>(b->y), 1.0, heading, BulletImages[b->image], true,
                   false);
  if (b->x >= CullRight || b->x <= CullLeft || b->y >= CullBottom || b->y <= CullTop) task->update = ReleaseTask;
}
