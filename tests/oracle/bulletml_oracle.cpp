// The format's original library (Debian's libbulletml-dev) running barrages inside a copy of
// the barrage program's frame: the same pass order (top runners, then every bullet, a new
// shot moving in the frame it is fired), the same motion, heading, culling and restart.
// It prints each requested frame's bullets, for the comparison test to set beside the
// program's own.
//
//   bulletml_oracle RANK FRAME[,FRAME...] FILE...
//
// For each file: a line "file PATH", then for each requested frame "frame N COUNT" and
// COUNT lines "TILE X Y HEADING" (the bullets alive at the frame's end in pass order,
// hexadecimal floating point, so that the text holds every bit). Exit code 1 with a line on
// standard error when a file does not load.
#include <bulletml/bulletmlparser.h>
// after the parser's base class, which it does not include itself
#include <bulletml/bulletmlparser-tinyxml.h>
#include <bulletml/bulletmlrunner.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bulletml/random.h"

namespace {

// The program's frame, as its README states it.
constexpr double EmitterX = 320.0;
constexpr double EmitterY = 140.0;
constexpr double EmitterFacing = 180.0;
constexpr double TargetX = 320.0;
constexpr double TargetY = 360.0;
constexpr double CullLeft = 68.0;
constexpr double CullRight = 572.0;
constexpr double CullTop = 68.0;
constexpr double CullBottom = 412.0;
constexpr int RestartDelay = 60;
constexpr std::size_t PoolSlots = 10000;  // the meter takes one
constexpr double RadiansPerDegree = std::numbers::pi / 180.0;
constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

// Directions are kept in [0, 360), as the program keeps them.
double Turned(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

double Aim(double x, double y) { return Turned(std::atan2(TargetX - x, y - TargetY) * DegreesPerRadian); }

struct Body {
  double x, y, direction, speed, mx, my;
};

struct Entry;

struct World {
  BulletMLParser* parser = nullptr;
  double rank = 0.5;
  long frame = 0;
  RandomState random = SeededRandom(1);
  Body emitter{EmitterX, EmitterY, EmitterFacing, 0.0, 0.0, 0.0};
  std::list<std::unique_ptr<Entry>> tasks;  // the pass order
  std::size_t slots = 1;                    // the meter
  int runningTops = 0;
  long topsStart = 1;
};

// The library's runner for one object of the frame: the emitter (shared by the top
// actions) or a bullet.
class LibraryRunner : public BulletMLRunner {
 public:
  LibraryRunner(BulletMLState* state, World& world, Body& body, bool& vanished)
      : BulletMLRunner(state), w(world), b(body), gone(vanished) {}

  double getBulletDirection() override { return b.direction; }
  double getAimDirection() override { return Aim(b.x, b.y); }
  double getBulletSpeed() override { return b.speed; }
  double getDefaultSpeed() override { return 1.0; }
  double getRank() override { return w.rank; }
  void createSimpleBullet(double direction, double speed) override;
  void createBullet(BulletMLState* state, double direction, double speed) override;
  int getTurn() override { return static_cast<int>(w.frame); }
  void doVanish() override { gone = true; }
  void doChangeDirection(double d) override { b.direction = Turned(d); }
  void doChangeSpeed(double s) override { b.speed = s; }
  void doAccelX(double v) override { b.mx = v; }
  void doAccelY(double v) override { b.my = v; }
  double getBulletSpeedX() override { return b.mx; }
  double getBulletSpeedY() override { return b.my; }
  double getRand() override { return NextRandomUnit(w.random); }

 private:
  World& w;
  Body& b;
  bool& gone;
};

struct Entry {
  bool top = false;
  bool released = false;  // freed at its next turn, as the pool does
  bool vanished = false;
  int tile = 0;
  Body body{};
  double heading = 0.0;
  std::unique_ptr<LibraryRunner> runner;
};

// A shot from `from`: a new task at the tail, or nothing when the pool is full.
void Spawn(World& w, const Body& from, BulletMLState* state, double direction, double speed) {
  if (w.slots >= PoolSlots) {
    delete state;  // not handed to a runner, so ours to free
    return;
  }
  w.slots += 1;
  auto e = std::make_unique<Entry>();
  const double d = Turned(direction);
  e->body = Body{from.x, from.y, d, speed, 0.0, 0.0};
  e->heading = d * RadiansPerDegree;
  e->tile = state != nullptr ? 1 : 0;
  w.tasks.push_back(std::move(e));
  Entry& made = *w.tasks.back();
  if (state != nullptr) made.runner = std::make_unique<LibraryRunner>(state, w, made.body, made.vanished);
}

void LibraryRunner::createSimpleBullet(double direction, double speed) { Spawn(w, b, nullptr, direction, speed); }

void LibraryRunner::createBullet(BulletMLState* state, double direction, double speed) {
  Spawn(w, b, state, direction, speed);
}

void StartTops(World& w) {
  w.runningTops = 0;
  for (BulletMLNode* top : w.parser->getTopActions()) {
    if (w.slots >= PoolSlots) continue;
    w.slots += 1;
    auto e = std::make_unique<Entry>();
    e->top = true;
    std::vector<BulletMLNode*> one{top};
    auto* state = new BulletMLState(w.parser, one, std::tr1::shared_ptr<BulletMLParameter>());
    e->runner = std::make_unique<LibraryRunner>(state, w, w.emitter, e->vanished);
    w.tasks.push_back(std::move(e));
    w.runningTops += 1;
  }
  w.topsStart = w.runningTops > 0 ? 0 : w.frame + RestartDelay;
}

// One bullet's turn: its runner, then the motion and the heading, then the cull.
void MoveBullet(Entry& e) {
  Body& m = e.body;
  if (e.runner && !e.runner->isEnd()) {
    e.runner->run();
    if (e.vanished) {
      e.released = true;
      return;
    }
  }
  const double radians = m.direction * RadiansPerDegree;
  const double vx = (std::sin(radians) * m.speed + m.mx);
  const double vy = (m.my - std::cos(radians) * m.speed);
  m.x += vx;
  m.y += vy;
  e.heading = (vx != 0.0 || vy != 0.0) ? std::atan2(vx, -vy) : radians;
  if (m.x >= CullRight || m.x <= CullLeft || m.y >= CullBottom || m.y <= CullTop) e.released = true;
}

void Frame(World& w) {
  w.frame += 1;
  if (w.topsStart != 0 && w.frame == w.topsStart) StartTops(w);
  for (auto it = w.tasks.begin(); it != w.tasks.end();) {
    Entry& e = **it;
    if (e.released) {
      it = w.tasks.erase(it);
      w.slots -= 1;
      continue;
    }
    if (e.top) {
      e.runner->run();
      w.emitter.x = EmitterX;
      w.emitter.y = EmitterY;
      // The program ends a top runner that vanishes, as it ends one that finishes.
      if (e.runner->isEnd() || e.vanished) {
        e.released = true;
        w.runningTops -= 1;
        if (w.runningTops == 0) w.topsStart = w.frame + RestartDelay;
      }
    } else {
      MoveBullet(e);
    }
    ++it;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bulletml_oracle RANK FRAME[,FRAME...] FILE...\n");
    return 2;
  }
  const double rank = std::strtod(argv[1], nullptr);
  std::set<long> wanted;
  long last = 0;
  {
    std::stringstream frames(argv[2]);
    std::string item;
    while (std::getline(frames, item, ',')) {
      const long f = std::strtol(item.c_str(), nullptr, 10);
      wanted.insert(f);
      if (f > last) last = f;
    }
  }
  for (int a = 3; a < argc; ++a) {
    // The parser outlives the runners, which point into its nodes.
    std::unique_ptr<BulletMLParserTinyXML> parser;
    World w;
    w.rank = rank;
    try {
      parser = std::make_unique<BulletMLParserTinyXML>(argv[a]);
      parser->build();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "bulletml_oracle: %s: %s\n", argv[a], error.what());
      return 1;
    }
    w.parser = parser.get();
    std::printf("file %s\n", argv[a]);
    for (long f = 1; f <= last; ++f) {
      Frame(w);
      if (wanted.count(f) == 0) continue;
      std::size_t count = 0;
      for (const auto& e : w.tasks) count += (!e->top && !e->released) ? 1 : 0;
      std::printf("frame %ld %zu\n", f, count);
      for (const auto& e : w.tasks)
        if (!e->top && !e->released)
          std::printf("%d %a %a %a\n", e->tile, e->body.x, e->body.y, e->heading);
    }
  }
  return 0;
}
