// Whole-frame comparison for the pixel tests: every pixel is checked, and a mismatch names
// the first few differing pixels with the expected and the actual value.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

using Picture = std::vector<ColorValue>;  // ScreenWidth * ScreenHeight pixels, row-major

// The frame as it is now.
Picture CopyFrame();
// "" when the frame equals expected, else a count and the first few differences.
std::string FrameDifferences(const Picture& expected);
