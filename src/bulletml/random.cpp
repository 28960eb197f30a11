// PCG-XSH-RR 64/32: one multiply and add per draw, and a rotation of the high bits.
#include "bulletml/random.h"

namespace {
constexpr std::uint64_t Multiplier = 6364136223846793005ULL;
// Must stay odd: with this multiplier, the state then takes all 2^64 values before repeating.
constexpr std::uint64_t Increment = 1442695040888963407ULL;
}  // namespace

RandomState SeededRandom(std::uint32_t seed) {
  RandomState random{0};
  NextRandomBits(random);
  // The state equals Increment here; the draw below multiplies the seed up into the high bits that
  // outputs use.
  random.state += seed;
  NextRandomBits(random);
  return random;
}

std::uint32_t NextRandomBits(RandomState& random) {
  const std::uint64_t old = random.state;
  random.state = old * Multiplier + Increment;
  const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<std::uint32_t>(old >> 59u);
  // With rotation 0 the mask makes the left shift 0 instead of 32, which would be undefined.
  return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
}

// The largest draw gives 1 - 2^-32, exact in a double, so rounding never yields 1.
double NextRandomUnit(RandomState& random) { return NextRandomBits(random) * (1.0 / 4294967296.0); }
