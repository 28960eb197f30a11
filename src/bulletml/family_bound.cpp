// A runner's steps counted as its command loop counts them: one per command, one per round a
// repeat starts and one for each action or repeat it leaves. A repeat whose count is not a
// number known before the run (it reads $rand or a parameter), or references that run in a
// circle, make the bound infinite.
#include "bulletml/family_bound.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bulletml/runner.h"

namespace {

constexpr double Infinite = std::numeric_limits<double>::infinity();

struct Part {
  double ownSteps = 0.0;
  double tasks = 0.0;
  double childSteps = 0.0;  // in one frame, by the runners of the bullets fired
};

struct Bounder {
  FamilyBounds& cache;
  const Document& doc;

  const Node& At(std::int32_t i) const { return doc.nodes[static_cast<std::size_t>(i)]; }

  // The most rounds a repeat can run, or infinite when that is not known before the run.
  double Rounds(std::int32_t timesNode) const {
    if (timesNode == NoNode) return 1.0;
    const Expression e = At(timesNode).value;
    for (std::int32_t s = e.first; s < e.first + e.count; ++s) {
      const ExprOp op = doc.program[static_cast<std::size_t>(s)].op;
      if (op == ExprOp::Rand || op == ExprOp::Param) return Infinite;
    }
    const ExprContext context{nullptr, 0, cache.rank, nullptr, nullptr};
    const double value = std::floor(EvaluateExpression(doc.program.data(), e, context));
    return std::max(1.0, value);
  }

  static double Times(double n, double value) { return value == 0.0 ? 0.0 : n * value; }

  Part Fired(std::int32_t fireNode) {
    const Node* fire = &At(fireNode);
    if (fire->kind == NodeKind::FireRef) {
      if (fire->target == NoNode) return Part{};
      fire = &At(fire->target);
    }
    Part part;
    part.tasks = 1.0;
    if (fire->body == NoNode) return part;
    const Node* bullet = &At(fire->body);
    if (bullet->kind == NodeKind::BulletRef) {
      if (bullet->target == NoNode) return part;
      bullet = &At(bullet->target);
    }
    if (bullet->body == NoNode) return part;
    const Node& body = At(bullet->body);
    const FamilyBound child = Action(body.kind == NodeKind::ActionRef ? body.target : bullet->body);
    part.tasks += child.tasks;
    part.childSteps = child.frameSteps;
    return part;
  }

  Part Command(std::int32_t node) {
    const Node& n = At(node);
    switch (n.kind) {
      case NodeKind::Action:
      case NodeKind::ActionRef: {
        const FamilyBound inner = Action(n.kind == NodeKind::ActionRef ? n.target : node);
        return Part{inner.ownSteps, inner.tasks, inner.frameSteps - std::min(inner.ownSteps, MaxRunnerSteps())};
      }
      case NodeKind::Repeat: {
        const double rounds = Rounds(n.times);
        const Part body = n.body == NoNode ? Part{} : Command(n.body);
        return Part{rounds + 1.0 + Times(rounds, body.ownSteps), Times(rounds, body.tasks), Times(rounds, body.childSteps)};
      }
      case NodeKind::Fire:
      case NodeKind::FireRef: return Fired(node);
      default: return Part{};
    }
  }

  static double MaxRunnerSteps() { return static_cast<double>(MaxRunnerStepsPerFrame); }

  FamilyBound Action(std::int32_t action) {
    if (action == NoNode) return FamilyBound{0.0, 0.0, 0.0};
    const std::size_t i = static_cast<std::size_t>(action);
    if (cache.state[i] == 2) return cache.byNode[i];
    if (cache.state[i] == 1) return FamilyBound{Infinite, Infinite, Infinite};
    cache.state[i] = 1;
    Part sum;
    sum.ownSteps = 1.0;  // leaving the action
    for (std::int32_t c = At(action).firstChild; c != NoNode; c = At(c).nextSibling) {
      const Part part = Command(c);
      sum.ownSteps += 1.0 + part.ownSteps;
      sum.tasks += part.tasks;
      sum.childSteps += part.childSteps;
    }
    // A runner stops once it spends more than its own limit in a frame; the slack of one
    // step covers the step that finds the limit passed.
    const FamilyBound bound{sum.ownSteps, sum.tasks,
                            std::isfinite(sum.tasks) ? std::min(sum.ownSteps, MaxRunnerSteps()) + 1.0 + sum.childSteps
                                                     : Infinite};
    cache.byNode[i] = bound;
    cache.state[i] = 2;
    return bound;
  }
};

}  // namespace

FamilyBound BoundOfAction(FamilyBounds& cache, const Document& document, double rank, std::int32_t action) {
  if (cache.document != &document || cache.rank != rank || cache.byNode.size() != document.nodes.size()) {
    cache.document = &document;
    cache.rank = rank;
    cache.byNode.assign(document.nodes.size(), FamilyBound{0.0, 0.0, 0.0});
    cache.state.assign(document.nodes.size(), 0);
  }
  Bounder bounder{cache, document};
  return bounder.Action(action);
}
