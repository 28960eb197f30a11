// A loaded BulletML barrage as plain records: one node per element, children by index,
// references resolved to the node they name, expressions compiled, each node with the
// source line of its start tag for error messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bulletml/expression.h"

enum class NodeKind : std::uint8_t {
  BulletML, Action, ActionRef, Bullet, BulletRef, Fire, FireRef, Repeat, Times, Wait, Vanish, ChangeDirection,
  ChangeSpeed, Accel, Direction, Speed, Horizontal, Vertical, Term, Param
};

// The type attribute of direction, speed, horizontal and vertical.
enum class ValueType : std::uint8_t { Aim, Absolute, Relative, Sequence };

constexpr std::int32_t NoNode = -1;

struct Node {
  NodeKind kind;
  ValueType type;             // direction: Aim by default; the others Absolute
  std::int32_t line;          // of the start tag
  std::int32_t parent;        // NoNode for the root
  std::int32_t firstChild;    // NoNode when childless
  std::int32_t nextSibling;   // NoNode for the last child
  std::int32_t target;        // a *Ref: the labelled node it names
  std::int32_t labelIndex;    // into Document::labels, or -1
  std::int32_t paramCount;    // a *Ref: its <param> children
  Expression value;           // leaves holding a number
  // Digested children, NoNode when absent:
  std::int32_t direction;     // fire, bullet, changeDirection
  std::int32_t speed;         // fire, bullet, changeSpeed
  std::int32_t horizontal;    // accel
  std::int32_t vertical;      // accel
  std::int32_t term;          // changeDirection, changeSpeed, accel
  std::int32_t times;         // repeat
  std::int32_t body;          // repeat: its action or actionRef; fire: its bullet or bulletRef; bullet: its action
};

struct Document {
  std::string path;                 // as the user named it, for messages
  bool horizontal = false;          // type="horizontal": accepted, drawn as a vertical barrage
  std::vector<Node> nodes;          // nodes[0] is <bulletml>
  std::vector<ExprStep> program;    // every expression's steps
  std::vector<std::string> labels;  // label texts, for messages
  std::vector<std::int32_t> tops;   // the actions whose label begins with "top", in file order
  // Per node: 1 when running it could draw from $rand, through its own expressions, its
  // children, what it refers to and the bullets it fires, their actions included.
  std::vector<std::uint8_t> drawsRandom;
};
