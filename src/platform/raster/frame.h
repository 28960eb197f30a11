// The back buffer: one 640 x 480 frame of 32-bit pixels that every drawing routine
// writes and that the backends present. Pixels are 0xAARRGGBB; opaque colours carry 0xFF.
#pragma once

#include "platform/platform.h"

constexpr ColorValue FrameBlack = 0xFF000000u;

// Row-major, ScreenWidth pixels per row, no padding.
extern ColorValue FramePixels[ScreenWidth * ScreenHeight];

// Fills the whole frame with one pixel value.
void FillFrame(ColorValue color);
