// Firing, moving, drawing and culling bullets.
#include "bullets/bullet.h"

#include <cmath>
#include <new>

ImageHandle BulletImages[BulletImageCount];

BulletData* BulletOf(Task* task) { return std::launder(reinterpret_cast<BulletData*>(task->data)); }

double BulletHeading(const BulletData* bullet) {
  // Recomputed from the position every frame instead of stored; equals the firing angle + pi/2.
  return std::atan2(bullet->x - bullet->originX, bullet->originY - bullet->y);
}

Task* SpawnBullet(int image, double x, double y, double angle, double speed) {
  Task* task = AcquireTask(UpdateBullet);
  if (task == nullptr) return nullptr;
  const double vx = std::cos(angle) * speed;
  const double vy = std::sin(angle) * speed;
  LiveBulletCount += 1;
  new (task->data) BulletData{x, y, vx, vy, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), image, 0};
  return task;
}

void MoveBullet(BulletData* b) {
  b->x += b->vx;
  b->y += b->vy;
}

void UpdateBullet(Task* task) {
  BulletData* b = BulletOf(task);
  MoveBullet(b);
  ShowBullet(task, b);
}

void ShowBullet(Task* task, const BulletData* b) {
  DrawBullet(b);
  if (OutsideCullBox(b->x, b->y)) task->update = ReleaseTask;
}

void DrawBullet(const BulletData* b) {
  // A sprite that points up in the sheet is drawn pointing along the path.
  DrawRotatedImage(static_cast<int>(b->x), static_cast<int>(b->y), 1.0, BulletHeading(b), BulletImages[b->image], true,
                   false);
}
