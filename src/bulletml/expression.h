// BulletML expressions ("180-45+90*$rand", "360/(6+$rank*12)"), compiled once at load into
// a short postfix program and evaluated with a fixed-size stack, so that running one
// allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ExprOp : std::uint8_t { Number, Param, Rand, Rank, Negate, Add, Subtract, Multiply, Divide, Modulo };

struct ExprStep {
  ExprOp op;
  std::int32_t param;  // Param: 1 for $1
  double number;       // Number
};

// An expression is a run of steps in a shared program.
struct Expression {
  std::int32_t first = 0;
  std::int32_t count = 0;
};

constexpr int MaxExpressionLength = 1024;  // characters
constexpr int MaxExpressionStack = 32;     // operands pending at once; also bounds the nesting of parentheses
constexpr int MaxParamNumber = 16;         // $1 .. $16

// What an expression reads while it runs.
struct ExprContext {
  const double* params;  // params[0] is $1
  int paramCount;        // $k with k > paramCount reads 1, as the original library reads it
  double rank;
  // Draws the next $rand value in [0, 1).
  double (*random)(void* state);
  void* randomState;
};

// Appends the compiled steps of `text` to `program`; false with a message when it is malformed.
bool CompileExpression(const std::string& text, std::vector<ExprStep>& program, Expression& out, std::string& error);

// Runs a compiled expression. Results that are not finite numbers read as 0, and magnitudes
// are kept within MaxMagnitude, so that nothing downstream sees an infinity or NaN.
double EvaluateExpression(const ExprStep* program, Expression expression, const ExprContext& context);

constexpr double MaxMagnitude = 1e6;
