// Compiling expressions by recursive descent (depth bounded) and running them.
#include "bulletml/expression.h"

#include <cmath>
#include <cstdlib>

namespace {

// Turns expression text into postfix steps and runs them. Sum, Product and Primary call one
// another by precedence, and each emits an operator after its operands, so "1+2*3" becomes 1 2 3 *
// +. While emitting, the compiler simulates the depth of the operand stack, and CompileExpression
// refuses a text whose peak exceeds MaxExpressionStack. EvaluateExpression relies on that check
// and tests no bounds as it pushes. Expressions share one program vector and are known by index
// and count, so its growth does not disturb them.
struct Compiler {
  const std::string& text;
  std::vector<ExprStep>& program;
  std::string& error;
  std::size_t at = 0;
  int depth = 0;  // operands on the stack while the expression runs
  int maxDepth = 0;
  int nesting = 0;

  Compiler(const std::string& t, std::vector<ExprStep>& p, std::string& e) : text(t), program(p), error(e) {}

  void SkipSpace() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  }

  // Keeps the first message, the one nearest the cause; returning false lets a caller fail and
  // report in one statement.
  bool Fail(const std::string& message) {
    if (error.empty()) error = message;
    return false;
  }

  // An operand pushes one value; a binary operator pops two and pushes one, a net loss of one;
  // Negate works in place. For "1+2*3" the depth goes 1, 2, 3, 2, 1, so maxDepth is 3.
  void Emit(ExprOp op, int param = 0, double number = 0.0) {
    program.push_back(ExprStep{op, param, number});
    if (op == ExprOp::Number || op == ExprOp::Param || op == ExprOp::Rand || op == ExprOp::Rank) {
      if (++depth > maxDepth) maxDepth = depth;
    } else if (op != ExprOp::Negate) {
      --depth;
    }
  }

  bool Number() {
    const std::size_t start = at;
    while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.')) ++at;
    const std::string digits = text.substr(start, at - start);
    // A lone point and a second point are refused, while "5." and ".5" pass. Exponents are not
    // read: "1e3" stops after the 1 and fails later on the 'e'.
    if (digits == "." || digits.find('.') != digits.rfind('.')) return Fail("malformed number '" + digits + "'");
    Emit(ExprOp::Number, 0, std::strtod(digits.c_str(), nullptr));
    return true;
  }

  bool Variable() {
    ++at;  // '$'
    // The whole run of letters and digits is taken as the name, so "$rank2" is an unknown variable
    // and not $rank followed by 2.
    const std::size_t start = at;
    while (at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || (text[at] >= '0' && text[at] <= '9'))) ++at;
    const std::string name = text.substr(start, at - start);
    if (name == "rand") {
      Emit(ExprOp::Rand);
    } else if (name == "rank") {
      Emit(ExprOp::Rank);
    } else if (!name.empty() && name.size() <= 2 && name[0] >= '1' && name[0] <= '9' &&
               name.find_first_not_of("0123456789") == std::string::npos && std::atoi(name.c_str()) <= MaxParamNumber) {
      // The tests above leave 1 to MaxParamNumber without a leading zero: "$01" fails on its first
      // digit, and "$100" on its length before atoi sees it.
      Emit(ExprOp::Param, std::atoi(name.c_str()));
    } else {
      return Fail("unknown variable '$" + name + "' (known: $rand, $rank, $1 to $16)");
    }
    return true;
  }

  // primary := number | variable | '(' sum ')' | ('-' | '+') primary
  bool Primary() {
    SkipSpace();
    if (at >= text.size()) return Fail("expression ends where a number was expected");
    const char c = text[at];
    if (c == '-' || c == '+') {
      ++at;
      // Signs recurse just as parentheses do, so they count towards the same limit; without it a
      // long run of "-" would recurse once per character.
      if (++nesting > MaxExpressionStack) return Fail("expression nests too deeply");
      if (!Primary()) return false;
      --nesting;
      if (c == '-') Emit(ExprOp::Negate);
      return true;
    }
    if (c == '(') {
      ++at;
      if (++nesting > MaxExpressionStack) return Fail("expression nests too deeply");
      if (!Sum()) return false;
      --nesting;
      SkipSpace();
      if (at >= text.size() || text[at] != ')') return Fail("missing ')'");
      ++at;
      return true;
    }
    if ((c >= '0' && c <= '9') || c == '.') return Number();
    if (c == '$') return Variable();
    return Fail(std::string("unexpected '") + c + "'");
  }

  bool Product() {
    if (!Primary()) return false;
    for (;;) {
      SkipSpace();
      if (at >= text.size()) return true;
      const char c = text[at];
      if (c != '*' && c != '/' && c != '%') return true;
      ++at;
      if (!Primary()) return false;
      // Emitted as soon as the right operand is complete, which groups to the left: "8/4/2" is
      // (8/4)/2 = 1.
      Emit(c == '*' ? ExprOp::Multiply : c == '/' ? ExprOp::Divide : ExprOp::Modulo);
    }
  }

  bool Sum() {
    if (!Product()) return false;
    for (;;) {
      SkipSpace();
      if (at >= text.size()) return true;
      const char c = text[at];
      if (c != '+' && c != '-') return true;
      ++at;
      if (!Product()) return false;
      Emit(c == '+' ? ExprOp::Add : ExprOp::Subtract);
    }
  }
};

double Bounded(double value) {
  // Division or modulo by zero ends up here as an infinity or NaN and reads as 0, not as
  // MaxMagnitude.
  if (!std::isfinite(value)) return 0.0;
  if (value > MaxMagnitude) return MaxMagnitude;
  if (value < -MaxMagnitude) return -MaxMagnitude;
  return value;
}

}  // namespace

bool CompileExpression(const std::string& text, std::vector<ExprStep>& program, Expression& out, std::string& error) {
  // Fail keeps a message that is already there, so an old one must go first.
  error.clear();
  if (text.size() > MaxExpressionLength) {
    error = "expression longer than 1024 characters";
    return false;
  }
  const std::size_t first = program.size();
  Compiler compiler(text, program, error);
  bool ok = compiler.Sum();
  compiler.SkipSpace();
  // Sum stops without error at a character it cannot use, so leftover text is caught here: "2)"
  // compiles the 2 and then fails on the ')'.
  if (ok && compiler.at < text.size()) ok = compiler.Fail(std::string("unexpected '") + text[compiler.at] + "'");
  if (ok && compiler.maxDepth > MaxExpressionStack) ok = compiler.Fail("expression holds too many pending operands");
  if (!ok) {
    // Takes back the steps of the failed text, leaving the program as it was for the expressions
    // before it.
    program.resize(first);
    error = "malformed expression '" + text.substr(0, 80) + "': " + error;
    return false;
  }
  out.first = static_cast<std::int32_t>(first);
  out.count = static_cast<std::int32_t>(program.size() - first);
  return true;
}

double EvaluateExpression(const ExprStep* program, Expression expression, const ExprContext& context) {
  double stack[MaxExpressionStack + 1];
  int top = 0;
  const ExprStep* step = program + expression.first;
  const ExprStep* end = step + expression.count;
  for (; step != end; ++step) {
    switch (step->op) {
      case ExprOp::Number: stack[top++] = step->number; break;
      case ExprOp::Param:
        stack[top++] = step->param <= context.paramCount ? context.params[step->param - 1] : 1.0;
        break;
      case ExprOp::Rand: stack[top++] = context.random(context.randomState); break;
      case ExprOp::Rank: stack[top++] = context.rank; break;
      case ExprOp::Negate: stack[top - 1] = -stack[top - 1]; break;
      case ExprOp::Add: --top; stack[top - 1] = stack[top - 1] + stack[top]; break;
      case ExprOp::Subtract: --top; stack[top - 1] = stack[top - 1] - stack[top]; break;
      case ExprOp::Multiply: --top; stack[top - 1] = stack[top - 1] * stack[top]; break;
      case ExprOp::Divide: --top; stack[top - 1] = stack[top - 1] / stack[top]; break;
      // fmod gives the result the sign of the left operand: -7 % 3 is -1.
      case ExprOp::Modulo: --top; stack[top - 1] = std::fmod(stack[top - 1], stack[top]); break;
    }
  }
  // A default Expression has no steps, leaves top at 0 and so reads as 0.
  return top == 1 ? Bounded(stack[0]) : 0.0;
}
