// A clean frame and image store for the rotated draw tests, and the images they draw.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/raster/frame.h"
#include "platform/raster/images.h"
#include "platform/rotated/rotate.h"

// Not black, so that both skipped texels and texels drawn black show.
constexpr ColorValue Background = 0xFF203040u;

// A texel value that names its own position, so a misplaced texel cannot pass for another.
inline ColorValue TexelAt(int tx, int ty) {
  return 0xFF000000u | (static_cast<ColorValue>(tx) << 16) | (static_cast<ColorValue>(ty) << 8) | 0x5Au;
}

// Every texel opaque, or with a scattered fifth of them transparent (0).
inline ImageHandle AddTestImage(int width, int height, bool withHoles) {
  std::vector<ColorValue> texels;
  for (int ty = 0; ty < height; ++ty) {
    for (int tx = 0; tx < width; ++tx) {
      texels.push_back(withHoles && (tx * 7 + ty * 3) % 5 == 0 ? 0u : TexelAt(tx, ty));
    }
  }
  return AddImage(width, height, std::move(texels));
}

// Drawn texels (a fifth of them transparent) only inside part, transparent all around it.
inline ImageHandle AddFramedImage(int width, int height, TexelRect part) {
  std::vector<ColorValue> texels;
  for (int ty = 0; ty < height; ++ty) {
    for (int tx = 0; tx < width; ++tx) {
      const bool inPart =
          tx >= part.left && tx < part.left + part.width && ty >= part.top && ty < part.top + part.height;
      texels.push_back(inPart && (tx * 7 + ty * 3) % 5 != 0 ? TexelAt(tx, ty) : 0u);
    }
  }
  return AddImage(width, height, std::move(texels));
}

// Every way of filling rows that this machine can run, each to be checked against the rule.
inline std::vector<RotatedDrawPath> AvailablePaths() {
  std::vector<RotatedDrawPath> paths;
  for (RotatedDrawPath path : {RotatedDrawPath::Portable, RotatedDrawPath::Avx2, RotatedDrawPath::Avx512}) {
    if (RotatedDrawPathAvailable(path)) paths.push_back(path);
  }
  return paths;
}

inline const char* PathName(RotatedDrawPath path) {
  switch (path) {
    case RotatedDrawPath::Avx512:
      return "AVX-512 path";
    case RotatedDrawPath::Avx2:
      return "AVX2 path";
    case RotatedDrawPath::Portable:
      break;
  }
  return "portable path";
}

class RotatedDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetImages();
    FillFrame(Background);
  }
  void TearDown() override {
    ResetImages();
    UseRotatedDrawPath(chosen_);
    UseAvx2Form(form_);
  }

 private:
  RotatedDrawPath chosen_ = CurrentRotatedDrawPath();
  Avx2Form form_ = CurrentAvx2Form();
};
