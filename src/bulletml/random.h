// The $rand generator: a small permuted congruential generator of our own, so that the
// same seed gives the same numbers with any compiler or standard library.
#pragma once

#include <cstdint>

struct RandomState {
  std::uint64_t state;
};

// The generator as seeded with `seed` (any 32-bit value).
RandomState SeededRandom(std::uint32_t seed);
// The next 32 random bits.
std::uint32_t NextRandomBits(RandomState& random);
// The next value in [0, 1), a multiple of 2^-32.
double NextRandomUnit(RandomState& random);
