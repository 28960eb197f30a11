// A BulletML barrage holding 9,999 bullets, every one running its own action: the state the
// barrage benchmarks measure from.
#pragma once

#include <filesystem>

// Writes the barrage to a scratch file, starts it headless and runs it until the pool holds
// 9,999 bullets (exits if it does not). Returns the file, for the caller to remove.
std::filesystem::path StartFullBarrage();
