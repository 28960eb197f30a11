// An image copied into the frame unturned and unscaled, texels of 0 skipped: the least any
// draw of a sprite has to do, which the benchmark times as the floor of the rotated draw.
#pragma once

#include "platform/raster/images.h"

// How eight texels at a time reach the frame: with a masked store, or loaded, blended with
// the frame's pixels and stored whole. Which is faster differs between processors (masked
// stores are many times slower than a plain store on some); both copy the same pixels.
// Plain copies one texel at a time and runs everywhere.
enum class MaskedCopyForm { Plain, MaskStore, Blend };

// Whether this processor runs a form (the eight-texel forms need AVX2).
bool MaskedCopyFormAvailable(MaskedCopyForm form);
// "plain", "maskstore" or "blend".
const char* MaskedCopyFormName(MaskedCopyForm form);
// Copies the image with its top-left texel at (left, top), clipped to the frame, and marks
// the chunks it covers; a form this processor does not run copies nothing.
void CopyImageMasked(const Image& image, int left, int top, MaskedCopyForm form);
