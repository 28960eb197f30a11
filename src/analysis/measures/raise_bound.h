// The bisection that pushes a measure's lower bound up by searching: the clearance's in
// steps of 1/16 px, the hold's in frames. A search that finds a way at a value proves the
// value reachable (and whatever more its way reaches); one that finds none proves nothing,
// but the bisection keeps below it.
#pragma once

#include <algorithm>
#include <bit>

// `low` is known to get through and `high` is not yet known to. `attempt(value, seconds)`
// searches at `value` within `seconds` and returns what the way it found reaches (at least
// `value`), or anything below `value` for none. Each try gets an even share of what
// `secondsLeft()` says is left; below `minimumSeconds` the bisection stops with the bound it
// has. Returns the largest value reached.
template <typename SecondsLeft, typename Attempt>
int RaiseBound(int low, int high, double minimumSeconds, SecondsLeft secondsLeft, Attempt attempt) {
  while (high - low > 1) {
    const double seconds = secondsLeft();
    if (seconds < minimumSeconds) break;
    const int tries = std::bit_width(static_cast<unsigned>(high - low - 1));
    const int middle = low + (high - low) / 2;
    const int reached = attempt(middle, seconds / tries);
    if (reached < middle) {
      high = middle;
    } else {
      low = std::max(middle, std::min(reached, high - 1));
    }
  }
  return low;
}

// As RaiseBound, but the first try is at `high` - 1, the most it can reach: where that is a
// proven upper bound, a way found there meets it at once. A try there that finds none leaves
// the bisection below it, with the even shares counted over one try more.
template <typename SecondsLeft, typename Attempt>
int RaiseBoundFromTop(int low, int high, double minimumSeconds, SecondsLeft secondsLeft, Attempt attempt) {
  if (high - low <= 1) return low;
  const double seconds = secondsLeft();
  if (seconds < minimumSeconds) return low;
  const int top = high - 1;
  const int tries = 1 + std::bit_width(static_cast<unsigned>(high - low - 1));
  if (attempt(top, seconds / tries) >= top) return top;
  return RaiseBound(low, top, minimumSeconds, secondsLeft, attempt);
}

// The hold's bisection: from `low`, the way's own shortest input, to a proven upper bound
// `atMost` (tried first: a way held that long proves the hold) or, with none known (-1), to
// `top`, not yet found.
template <typename SecondsLeft, typename Attempt>
int RaiseHoldBound(int low, int atMost, int top, double minimumSeconds, SecondsLeft secondsLeft, Attempt attempt) {
  if (atMost >= 0) return RaiseBoundFromTop(low, atMost + 1, minimumSeconds, secondsLeft, attempt);
  return RaiseBound(low, top + 1, minimumSeconds, secondsLeft, attempt);
}
