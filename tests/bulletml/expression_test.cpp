// Expressions: precedence, unary minus, parameters, $rank and $rand, and what is refused.
#include "bulletml/expression.h"

#include <gtest/gtest.h>

#include "bulletml/random.h"

namespace {

// Compiles expression texts into steps and evaluates them against a context that supplies
// parameters, a rank and a random source, checking values, refusal messages and limits. Unit is
// the bridge for $rand: the context carries a plain function and an untyped state pointer, so that
// pointer has to lead to a live RandomState whenever an expression draws. A compile has to succeed
// before its Expression is evaluated, and the evaluation reads the step vector that compile was
// given. The last test exercises the generator by itself, without expressions.
double Unit(void* state) { return NextRandomUnit(*static_cast<RandomState*>(state)); }

TEST(ExpressionTest, ValuesFollowArithmeticPrecedence) {
  const double params[] = {90.0, 2.0, -3.0};
  RandomState random = SeededRandom(7);
  // The expected draw is taken from a copy, so random itself stays at its first number for the
  // cases below.
  RandomState copy = random;
  const double firstDraw = NextRandomUnit(copy);
  // 10-4-3 is 3 and 8/4/2 is 1 only when equal operators group from the left; grouping from the
  // right would give 9 and 4.
  const struct {
    const char* text;
    double value;
  } cases[] = {{"1+2*3", 7},         {"(1+2)*3", 9},        {"10-4-3", 3},        {"8/4/2", 1},
               {"-2*3", -6},         {"-(2+3)", -5},        {"2*-3", -6},         {"7%4", 3},
               {"$1/$2", 45},        {"$3", -3},            {"$4", 1},            {"$rank*12+6", 12},
               {"0.5+.25", 0.75},    {" 1 +\n2 ", 3},       {"180-45+90*$rand", 135 + 90 * firstDraw},
               {"1/0", 0},           {"1e9", 0}};
  for (const auto& c : cases) {
    std::vector<ExprStep> program;
    Expression e;
    std::string error;
    if (std::string(c.text) == "1e9") {
      EXPECT_FALSE(CompileExpression(c.text, program, e, error)) << "no exponents in BulletML numbers";
      continue;
    }
    ASSERT_TRUE(CompileExpression(c.text, program, e, error)) << c.text << ": " << error;
    // A fresh copy for each case keeps the $rand case on firstDraw wherever it stands in the
    // table.
    RandomState r = random;
    // Three parameters are given, so $4 lies past the end and reads as 1. With rank 0.5,
    // $rank*12+6 comes to 12.
    const ExprContext context{params, 3, 0.5, Unit, &r};
    EXPECT_DOUBLE_EQ(EvaluateExpression(program.data(), e, context), c.value) << c.text;
  }
}

TEST(ExpressionTest, MalformedTextIsRefusedWithItsReason) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1+", "malformed expression '1+': expression ends where a number was expected"},
      {"(1+2", "malformed expression '(1+2': missing ')'"},
      {"1 2", "malformed expression '1 2': unexpected '2'"},
      {"$foo", "malformed expression '$foo': unknown variable '$foo' (known: $rand, $rank, $1 to $16)"},
      {"$17", "malformed expression '$17': unknown variable '$17' (known: $rand, $rank, $1 to $16)"},
      {"1..2", "malformed expression '1..2': malformed number '1..2'"},
      {"", "malformed expression '': expression ends where a number was expected"},
  };
  for (const auto& c : cases) {
    std::vector<ExprStep> program;
    Expression e;
    std::string error;
    EXPECT_FALSE(CompileExpression(c.text, program, e, error)) << c.text;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(program.empty()) << "a refused expression leaves nothing behind";
  }
  // Deep nesting is refused, not recursed into without bound.
  std::vector<ExprStep> program;
  Expression e;
  std::string error;
  EXPECT_FALSE(CompileExpression(std::string(500, '(') + "1" + std::string(500, ')'), program, e, error));
  EXPECT_FALSE(CompileExpression(std::string(1000, '-') + "1", program, e, error));
}

TEST(ExpressionTest, ResultsStayFiniteAndBounded) {
  std::vector<ExprStep> program;
  Expression e;
  std::string error;
  ASSERT_TRUE(CompileExpression("99999*99999", program, e, error));
  // Neither expression here uses a parameter or $rand, so the null parameters and null state are
  // not read; Unit would dereference the state.
  const ExprContext context{nullptr, 0, 0.5, Unit, nullptr};
  EXPECT_EQ(EvaluateExpression(program.data(), e, context), MaxMagnitude);
  // In floating point 0/0 is NaN, which equals nothing, so the comparison with 0.0 also shows that
  // no NaN comes out.
  ASSERT_TRUE(CompileExpression("0/0", program, e, error));
  EXPECT_EQ(EvaluateExpression(program.data(), e, context), 0.0);
}

TEST(RandomTest, SeededSequencesAreFixed) {
  // The generator is ours, so its output is part of the format: same seed, same numbers.
  RandomState a = SeededRandom(1), b = SeededRandom(1), c = SeededRandom(2);
  for (int i = 0; i < 100; ++i) {
    const double value = NextRandomUnit(a);
    EXPECT_EQ(value, NextRandomUnit(b));
    EXPECT_GE(value, 0.0);
    EXPECT_LT(value, 1.0);
  }
  EXPECT_NE(NextRandomBits(a), NextRandomBits(c));
  // PCG-XSH-RR 64/32 as its published description gives it, worked out apart from this code
  // (seeding: one step from 0, add the seed, one more step).
  RandomState one = SeededRandom(1);
  EXPECT_EQ(NextRandomBits(one), 1412771199u);
  EXPECT_EQ(NextRandomBits(one), 1791099446u);
  EXPECT_EQ(NextRandomBits(one), 124312908u);
}

}  // namespace
