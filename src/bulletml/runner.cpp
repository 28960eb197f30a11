// Running actions: the frame stack, the commands, shots and changes.
#include "bulletml/runner.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double DegreesPerRadian = 180.0 / std::numbers::pi;

double Bounded(double value) {
  if (!std::isfinite(value)) return 0.0;
  return value > MaxMagnitude ? MaxMagnitude : (value < -MaxMagnitude ? -MaxMagnitude : value);
}

// Directions are kept in [0, 360) so that they never grow without bound.
double Turned(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

// A direction taken into [0, 360] by whole turns (360 stays 360, and so does a larger
// multiple of it), for the shorter way round of a changeDirection.
double WithinTurn(double degrees) {
  if (degrees > 360.0) {
    const double d = std::fmod(degrees, 360.0);
    return d == 0.0 ? 360.0 : d;
  }
  if (degrees < 0.0) {
    const double d = std::fmod(degrees, 360.0);
    return d < 0.0 ? d + 360.0 : 0.0;
  }
  return degrees;
}

// A count of frames or rounds from an expression: whole, at least `low`.
std::int32_t Count(double value, std::int32_t low) {
  const double whole = std::floor(value);
  return whole < low ? low : static_cast<std::int32_t>(whole);
}

// One draw from $rand; after the generator became shared with dependent bullets, the value
// drawn may depend on the player, and the runner is told so.
struct Draw {
  RandomState* random;
  const PlayerDependence* dependence;
  bool* drewShared;
};

double DrawUnit(void* state) {
  Draw& draw = *static_cast<Draw*>(state);
  if (draw.dependence != nullptr && draw.dependence->randomShared) *draw.drewShared = true;
  return NextRandomUnit(*draw.random);
}

struct Step {
  Runner& r;
  Mover& self;
  RunWorld& w;
  const Document& doc;
  // A value evaluated since this was last cleared drew from the shared generator.
  mutable bool drewShared = false;

  const Node& At(std::int32_t i) const { return doc.nodes[static_cast<std::size_t>(i)]; }

  double Eval(std::int32_t node, const double* params, int count) const {
    Draw draw{w.random, w.dependence, &drewShared};
    const ExprContext context{params, count, w.rank, DrawUnit, &draw};
    return EvaluateExpression(doc.program.data(), At(node).value, context);
  }

  // Evaluates a ref's <param> children into out[]; returns how many.
  int Params(const Node& ref, const double* params, int count, double* out) const {
    int n = 0;
    for (std::int32_t c = ref.firstChild; c != NoNode; c = At(c).nextSibling)
      if (At(c).kind == NodeKind::Param) out[n++] = Eval(c, params, count);
    return n;
  }

  const double* ParamsOf(const RunnerFrame& f) const { return r.params + f.paramBase; }

  bool Push(std::int32_t node, std::int32_t remaining, int base, int count, bool owns) {
    if (r.depth >= MaxActionFrames) return false;
    const Node& n = At(node);
    r.frames[r.depth++] = RunnerFrame{node, n.kind == NodeKind::Action ? n.firstChild : NoNode, remaining,
                                      static_cast<std::int16_t>(base), static_cast<std::int16_t>(count), owns};
    return true;
  }

  // Enters an action or actionRef from a frame whose parameters are (base, count).
  bool Enter(std::int32_t callNode, int base, int count) {
    const Node& call = At(callNode);
    if (call.kind == NodeKind::Action) return Push(callNode, 0, base, count, false);
    double values[MaxParamsPerRef];
    const int n = Params(call, r.params + base, count, values);
    if (r.paramTop + n > MaxParamsPerRef + MaxParamStack) return false;
    const int newBase = r.paramTop;
    for (int i = 0; i < n; ++i) r.params[r.paramTop++] = values[i];
    return Push(call.target, 0, newBase, n, true);
  }

  void Pop() {
    const RunnerFrame& f = r.frames[--r.depth];
    if (f.ownsParams) r.paramTop = f.paramBase;
  }

  // A shared draw outside a shot's own values decides when this runner does what, or how its
  // object moves: all it does from now on may depend on the player.
  void NoteRunnerDraws() {
    if (!drewShared) return;
    drewShared = false;
    r.dependent = true;
    self.dependent = true;
  }

  void Fire(std::int32_t fireCall, const double* params, int count) {
    NoteRunnerDraws();
    const Node* fire = &At(fireCall);
    double fireParams[MaxParamsPerRef];
    if (fire->kind == NodeKind::FireRef) {
      count = Params(*fire, params, count, fireParams);
      params = fireParams;
      fire = &At(fire->target);
    }
    const Node* bullet = &At(fire->body);
    const double* bulletParams = params;
    int bulletCount = count;
    double refParams[MaxParamsPerRef];
    if (bullet->kind == NodeKind::BulletRef) {
      bulletCount = Params(*bullet, params, count, refParams);
      bulletParams = refParams;
      bullet = &At(bullet->target);
    }
    // The bullet's own direction and speed come before the fire's; without either it aims.
    // A sequence with no earlier shot in this runner aims, at speed 1, its value unused.
    double direction = 0.0;
    bool aims = true;
    bool fromPrevious = false;  // a sequence value builds on this runner's last shot
    bool fromSelf = false;      // a relative value builds on the object's own
    if (fire->direction != NoNode || bullet->direction != NoNode) {
      const bool own = bullet->direction != NoNode;
      const std::int32_t node = own ? bullet->direction : fire->direction;
      const double v = own ? Eval(node, bulletParams, bulletCount) : Eval(node, params, count);
      aims = At(node).type == ValueType::Aim || (At(node).type == ValueType::Sequence && !r.fired);
      switch (At(node).type) {
        case ValueType::Aim: direction = v; break;
        case ValueType::Absolute: direction = v; break;
        case ValueType::Relative: direction = self.direction + v; break;
        case ValueType::Sequence: direction = r.fired ? r.previousDirection + v : 0.0; break;
      }
      fromPrevious = At(node).type == ValueType::Sequence && r.fired;
      fromSelf = At(node).type == ValueType::Relative;
    }
    if (aims) {
      direction += AimDirection(self.x, self.y, w.targetX, w.targetY);
      w.targetRead = true;
    }
    double speed = 1.0;
    if (fire->speed != NoNode || bullet->speed != NoNode) {
      const bool own = bullet->speed != NoNode;
      const std::int32_t node = own ? bullet->speed : fire->speed;
      const double v = own ? Eval(node, bulletParams, bulletCount) : Eval(node, params, count);
      switch (At(node).type) {
        case ValueType::Aim:
        case ValueType::Absolute: speed = v; break;
        case ValueType::Relative: speed = self.speed + v; break;
        case ValueType::Sequence: speed = r.fired ? r.previousSpeed + v : 1.0; break;
      }
      if (At(node).type == ValueType::Sequence && r.fired) fromPrevious = true;
      if (At(node).type == ValueType::Relative) fromSelf = true;
    }
    direction = Turned(direction);
    speed = Bounded(speed);
    // An object that never moves (the emitter) carries the player only into relative values.
    const bool moves = &self != w.pinned;
    r.previousDirection = direction;
    r.previousSpeed = speed;
    r.fired = true;

    std::int32_t action = NoNode;
    double actionParams[MaxParamsPerRef];
    int actionCount = 0;
    if (bullet->body != NoNode) {
      const Node& body = At(bullet->body);
      if (body.kind == NodeKind::ActionRef) {
        actionCount = Params(body, bulletParams, bulletCount, actionParams);
        action = body.target;
      } else {
        action = bullet->body;
        actionCount = bulletCount;
        for (int i = 0; i < bulletCount; ++i) actionParams[i] = bulletParams[i];
      }
    }
    const bool dependent = aims || drewShared || r.dependent || (self.dependent && (moves || fromSelf)) ||
                           (fromPrevious && r.previousDependent) || (w.dependence != nullptr && w.dependence->allShots);
    drewShared = false;
    r.previousDependent = dependent;
    w.shoot(Mover{self.x, self.y, direction, speed, 0.0, 0.0, dependent}, action, actionParams, actionCount);
  }

  static void Begin(Change& change, double current, double target, std::int32_t term) {
    change = Change{current, (target - current) / term, target, term, 0};
  }

  void ChangeDirection(const Node& c, const double* params, int count) {
    const std::int32_t term = Count(Eval(c.term, params, count), 1);
    const Node& d = At(c.direction);
    const double v = Eval(c.direction, params, count);
    if (d.type == ValueType::Sequence) {
      Begin(r.direction, self.direction, self.direction + v * term, term);
      return;
    }
    double target = v;
    if (d.type == ValueType::Aim) {
      target = AimDirection(self.x, self.y, w.targetX, w.targetY) + v;
      w.targetRead = true;
      self.dependent = true;
    }
    if (d.type == ValueType::Relative) target = self.direction + v;
    // The shorter way round from the target taken into [0, 360]. Exactly half a turn goes
    // against the sign of that difference: clockwise to a smaller target, anticlockwise to
    // a larger one, as the original library turns.
    double delta = WithinTurn(target) - self.direction;
    const double other = delta > 0.0 ? delta - 360.0 : delta + 360.0;
    if (!(std::fabs(delta) < std::fabs(other))) delta = other;
    Begin(r.direction, self.direction, self.direction + delta, term);
  }

  void ChangeSpeed(const Node& c, const double* params, int count) {
    const std::int32_t term = Count(Eval(c.term, params, count), 1);
    const Node& s = At(c.speed);
    const double v = Eval(c.speed, params, count);
    double target = v;
    if (s.type == ValueType::Relative) target = self.speed + v;
    if (s.type == ValueType::Sequence) target = self.speed + v * term;
    Begin(r.speed, self.speed, target, term);
  }

  void Accel(const Node& c, const double* params, int count) {
    const std::int32_t term = Count(Eval(c.term, params, count), 1);
    const struct {
      std::int32_t node;
      Change& change;
      double current;
    } axes[] = {{c.horizontal, r.accelX, self.mx}, {c.vertical, r.accelY, self.my}};
    for (const auto& axis : axes) {
      if (axis.node == NoNode) continue;
      const double v = Eval(axis.node, params, count);
      const ValueType type = At(axis.node).type;
      double target = v;
      if (type == ValueType::Relative) target = axis.current + v;
      if (type == ValueType::Sequence) target = axis.current + v * term;
      Begin(axis.change, axis.current, target, term);
    }
  }

  // Runs commands until a wait, the end or the budget; returns the outcome (Vanished once a
  // vanish has run, after the commands that follow it in this frame).
  RunnerResult Commands(std::int32_t& errorLine) {
    std::int32_t steps = 0;
    bool vanished = false;
    while (r.depth > 0) {
      NoteRunnerDraws();
      RunnerFrame& f = r.frames[r.depth - 1];
      const Node& n = At(f.node);
      if (++steps > MaxRunnerStepsPerFrame || --w.budget < 0) {
        // A shared budget spent partly by dependent runners: which runner it stops may differ.
        // (The barrage's bound over every way marks this earlier; this holds without it.)
        if (w.budget < 0 && w.dependence != nullptr && w.dependence->seen)
          w.dependence->allShots = w.dependence->randomShared = w.dependence->allRunners = true;
        // The innermost repeat is the likely culprit; without one, the action.
        errorLine = n.line;
        for (std::int32_t k = r.depth - 1; k >= 0; --k) {
          if (At(r.frames[k].node).kind == NodeKind::Repeat) {
            errorLine = At(r.frames[k].node).line;
            break;
          }
        }
        r.depth = 0;
        r.paramTop = 0;
        return RunnerResult::Overrun;
      }
      if (n.kind == NodeKind::Repeat) {
        if (f.remaining <= 0) {
          Pop();
          continue;
        }
        f.remaining -= 1;
        if (!Enter(n.body, f.paramBase, f.paramCount)) return Overflow(n, errorLine);
        continue;
      }
      if (f.cursor == NoNode) {
        Pop();
        continue;
      }
      const std::int32_t commandIndex = f.cursor;
      const Node& c = At(commandIndex);
      f.cursor = c.nextSibling;
      const double* params = ParamsOf(f);
      const int count = f.paramCount;
      switch (c.kind) {
        case NodeKind::Repeat:
          // Rounds are counted after each one, so a count below 1 still runs once.
          if (!Push(commandIndex, Count(Eval(c.times, params, count), 1), f.paramBase, f.paramCount, false))
            return Overflow(c, errorLine);
          break;
        case NodeKind::Action:
        case NodeKind::ActionRef:
          if (!Enter(commandIndex, f.paramBase, f.paramCount)) return Overflow(c, errorLine);
          break;
        case NodeKind::Fire:
        case NodeKind::FireRef: Fire(commandIndex, params, count); break;
        case NodeKind::Wait: {
          const std::int32_t frames = Count(Eval(commandIndex, params, count), 0);
          r.resumeFrame = w.frame + frames;
          NoteRunnerDraws();
          if (frames > 0) return vanished ? RunnerResult::Vanished : RunnerResult::Running;
          break;
        }
        case NodeKind::Vanish: vanished = true; break;
        case NodeKind::ChangeDirection: ChangeDirection(c, params, count); break;
        case NodeKind::ChangeSpeed: ChangeSpeed(c, params, count); break;
        case NodeKind::Accel: Accel(c, params, count); break;
        default: break;
      }
    }
    NoteRunnerDraws();
    return vanished ? RunnerResult::Vanished : RunnerResult::Finished;
  }

  // The load-time checks make this unreachable; it stops the runner rather than overflow.
  RunnerResult Overflow(const Node& at, std::int32_t& errorLine) {
    errorLine = at.line;
    r.depth = 0;
    r.paramTop = 0;
    return RunnerResult::Overrun;
  }
};

// One frame of a change in progress.
void Apply(Change& change, double& value) {
  if (change.left <= 0) return;
  change.left -= 1;
  change.done += 1;
  value = Bounded(change.left == 0 ? change.target : change.first + change.step * change.done);
}

}  // namespace

bool ChangesInProgress(const Runner& runner) {
  return runner.direction.left > 0 || runner.speed.left > 0 || runner.accelX.left > 0 || runner.accelY.left > 0;
}

double AimDirection(double x, double y, double targetX, double targetY) {
  return Turned(std::atan2(targetX - x, y - targetY) * DegreesPerRadian);
}

void StartRunner(Runner& runner, const Document& document, std::int32_t action, const double* params, int paramCount,
                 std::int64_t frame) {
  runner.depth = 1;
  runner.paramTop = paramCount;
  for (int i = 0; i < paramCount; ++i) runner.params[i] = params[i];
  runner.frames[0] = RunnerFrame{action, document.nodes[static_cast<std::size_t>(action)].firstChild, 0, 0, static_cast<std::int16_t>(paramCount), true};
  runner.resumeFrame = frame;
  runner.previousDirection = 0.0;
  runner.previousSpeed = 1.0;
  runner.fired = false;
  runner.previousDependent = false;
  runner.dependent = false;
  runner.direction = runner.speed = runner.accelX = runner.accelY = Change{0.0, 0.0, 0.0, 0, 0};
}

RunnerResult StepRunner(Runner& runner, Mover& self, RunWorld& world, std::int32_t& errorLine) {
  Step step{runner, self, world, *world.document};
  // Changes first: one begun by this frame's commands starts in the next frame.
  Apply(runner.direction, self.direction);
  self.direction = Turned(self.direction);
  Apply(runner.speed, self.speed);
  Apply(runner.accelX, self.mx);
  Apply(runner.accelY, self.my);
  RunnerResult result = runner.depth > 0 ? RunnerResult::Running : RunnerResult::Finished;
  // Once this frame's shared budget is spent, the runners after the one that spent it wait
  // for the next frame.
  const bool due = runner.depth > 0 && world.frame >= runner.resumeFrame;
  PlayerDependence* dependence = world.dependence;
  if (due && dependence != nullptr) {
    // Held back by a budget that dependent runners spent too: when it runs may differ.
    if (world.budget <= 0 && dependence->seen)
      dependence->allShots = dependence->randomShared = dependence->allRunners = true;
    if (dependence->allRunners) runner.dependent = self.dependent = true;
  }
  if (due && world.budget > 0) result = step.Commands(errorLine);
  return result;
}
