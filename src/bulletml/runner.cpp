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

// A count of frames or rounds from an expression: whole, at least `low`.
std::int32_t Count(double value, std::int32_t low) {
  const double whole = std::floor(value);
  return whole < low ? low : static_cast<std::int32_t>(whole);
}

double DrawUnit(void* state) { return NextRandomUnit(*static_cast<RandomState*>(state)); }

struct Step {
  Runner& r;
  Mover& self;
  RunWorld& w;
  const Document& doc;

  const Node& At(std::int32_t i) const { return doc.nodes[static_cast<std::size_t>(i)]; }

  double Eval(std::int32_t node, const double* params, int count) const {
    const ExprContext context{params, count, w.rank, DrawUnit, w.random};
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

  void Fire(std::int32_t fireCall, const double* params, int count) {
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
    // The fire's own direction and speed come before the bullet's; without either it aims.
    double direction = 0.0;
    bool aims = true;
    if (fire->direction != NoNode || bullet->direction != NoNode) {
      const bool own = fire->direction != NoNode;
      const std::int32_t node = own ? fire->direction : bullet->direction;
      const double v = own ? Eval(node, params, count) : Eval(node, bulletParams, bulletCount);
      aims = At(node).type == ValueType::Aim;
      switch (At(node).type) {
        case ValueType::Aim: direction = v; break;
        case ValueType::Absolute: direction = v; break;
        case ValueType::Relative: direction = self.direction + v; break;
        case ValueType::Sequence: direction = r.previousDirection + v; break;
      }
    }
    if (aims) {
      direction += AimDirection(self.x, self.y, w.targetX, w.targetY);
      w.targetRead = true;
    }
    double speed = 1.0;
    if (fire->speed != NoNode || bullet->speed != NoNode) {
      const bool own = fire->speed != NoNode;
      const std::int32_t node = own ? fire->speed : bullet->speed;
      const double v = own ? Eval(node, params, count) : Eval(node, bulletParams, bulletCount);
      switch (At(node).type) {
        case ValueType::Aim:
        case ValueType::Absolute: speed = v; break;
        case ValueType::Relative: speed = self.speed + v; break;
        case ValueType::Sequence: speed = r.previousSpeed + v; break;
      }
    }
    direction = Turned(direction);
    speed = Bounded(speed);
    r.previousDirection = direction;
    r.previousSpeed = speed;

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
    w.shoot(Mover{self.x, self.y, direction, speed, 0.0, 0.0}, action, actionParams, actionCount);
  }

  static void Begin(Change& change, double current, double target, std::int32_t term) {
    change = Change{(target - current) / term, target, term, false};
  }

  void ChangeDirection(const Node& c, const double* params, int count) {
    const std::int32_t term = Count(Eval(c.term, params, count), 1);
    const Node& d = At(c.direction);
    const double v = Eval(c.direction, params, count);
    if (d.type == ValueType::Sequence) {
      r.direction = Change{v, 0.0, term, true};
      return;
    }
    double target = v;
    if (d.type == ValueType::Aim) {
      target = AimDirection(self.x, self.y, w.targetX, w.targetY) + v;
      w.targetRead = true;
    }
    if (d.type == ValueType::Relative) target = self.direction + v;
    // The shorter way round.
    const double delta = std::remainder(target - self.direction, 360.0);
    Begin(r.direction, self.direction, self.direction + delta, term);
  }

  void ChangeSpeed(const Node& c, const double* params, int count) {
    const std::int32_t term = Count(Eval(c.term, params, count), 1);
    const Node& s = At(c.speed);
    const double v = Eval(c.speed, params, count);
    if (s.type == ValueType::Sequence) {
      r.speed = Change{v, 0.0, term, true};
      return;
    }
    Begin(r.speed, self.speed, s.type == ValueType::Relative ? self.speed + v : v, term);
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
      if (type == ValueType::Sequence) {
        axis.change = Change{v, 0.0, term, true};
      } else {
        Begin(axis.change, axis.current, type == ValueType::Relative ? axis.current + v : v, term);
      }
    }
  }

  // Runs commands until a wait, the end, a vanish or the budget; returns the outcome.
  RunnerResult Commands(std::int32_t& errorLine) {
    std::int32_t steps = 0;
    while (r.depth > 0) {
      RunnerFrame& f = r.frames[r.depth - 1];
      const Node& n = At(f.node);
      if (++steps > MaxRunnerStepsPerFrame || --w.budget < 0) {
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
          if (!Push(commandIndex, Count(Eval(c.times, params, count), 0), f.paramBase, f.paramCount, false))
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
          if (frames > 0) return RunnerResult::Running;
          break;
        }
        case NodeKind::Vanish: return RunnerResult::Vanished;
        case NodeKind::ChangeDirection: ChangeDirection(c, params, count); break;
        case NodeKind::ChangeSpeed: ChangeSpeed(c, params, count); break;
        case NodeKind::Accel: Accel(c, params, count); break;
        default: break;
      }
    }
    return RunnerResult::Finished;
  }

  // The load-time checks make this unreachable; it stops the runner rather than overflow.
  RunnerResult Overflow(const Node& at, std::int32_t& errorLine) {
    errorLine = at.line;
    r.depth = 0;
    r.paramTop = 0;
    return RunnerResult::Overrun;
  }
};

// One frame of a change; true while it is in progress.
void Apply(Change& change, double& value) {
  if (change.left <= 0) return;
  change.left -= 1;
  value = (change.left == 0 && !change.sequence) ? change.target : value + change.step;
  value = Bounded(value);
}

}  // namespace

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
  runner.direction = runner.speed = runner.accelX = runner.accelY = Change{0.0, 0.0, 0, false};
}

RunnerResult StepRunner(Runner& runner, Mover& self, RunWorld& world, std::int32_t& errorLine) {
  Step step{runner, self, world, *world.document};
  RunnerResult result = runner.depth > 0 ? RunnerResult::Running : RunnerResult::Finished;
  // Once this frame's shared budget is spent, the runners after the one that spent it wait
  // for the next frame.
  if (runner.depth > 0 && world.frame >= runner.resumeFrame && world.budget > 0) result = step.Commands(errorLine);
  if (result == RunnerResult::Vanished) return result;
  Apply(runner.direction, self.direction);
  self.direction = Turned(self.direction);
  Apply(runner.speed, self.speed);
  Apply(runner.accelX, self.mx);
  Apply(runner.accelY, self.my);
  return result;
}
