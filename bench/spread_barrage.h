// A barrage that fills the pool with bullets spread over the field, each running its own
// action for ever: the load the barrage benchmarks and the practice memory run measure.
#pragma once

#include <filesystem>

// Writes the pattern with a seed that fires `spread` bullets and runs it until they have
// spread out; the pool then holds the meter, the seed and `spread` bullets, all running.
// The top action ends at once, as the full pool wants (its restart's seed is refused), or
// holds its slot for ever, so that a smaller barrage does not start again. Exits when the
// pool does not hold them. Returns the pattern file, for the caller to remove.
std::filesystem::path StartSpreadBarrage(int spread, bool topWaits);
