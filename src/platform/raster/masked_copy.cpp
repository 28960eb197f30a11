// The masked copy of an unturned image: each row's part inside the frame, eight texels at a
// time with the chosen form, the last few one at a time.
#include "platform/raster/masked_copy.h"

#include <algorithm>
#include <cstddef>

#include "platform/raster/frame.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// count texels of one row onto the frame, one at a time.
void CopyRunPlain(const ColorValue* from, ColorValue* to, int count) {
  for (int i = 0; i < count; ++i) to[i] = from[i] != 0 ? from[i] : to[i];
}

#if defined(__x86_64__) || defined(__i386__)

// rows rows of count texels, from an image row of stride texels onto frame rows.
template <MaskedCopyForm Form>
__attribute__((target("avx2"))) void CopyRows(const ColorValue* from, int stride, ColorValue* to, int count, int rows) {
  const __m256i zero = _mm256_setzero_si256();
  for (int row = 0; row < rows; ++row, from += stride, to += ScreenWidth) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
      const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
      const __m256i empty = _mm256_cmpeq_epi32(texels, zero);
      if constexpr (Form == MaskedCopyForm::MaskStore) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(to + i), _mm256_xor_si256(empty, _mm256_set1_epi32(-1)), texels);
      } else {
        auto* at = reinterpret_cast<__m256i*>(to + i);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(texels, _mm256_loadu_si256(at), empty));
      }
    }
    CopyRunPlain(from + i, to + i, count - i);
  }
}

#endif

}  // namespace

bool MaskedCopyFormAvailable(MaskedCopyForm form) {
  if (form == MaskedCopyForm::Plain) return true;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

const char* MaskedCopyFormName(MaskedCopyForm form) {
  switch (form) {
    case MaskedCopyForm::MaskStore:
      return "maskstore";
    case MaskedCopyForm::Blend:
      return "blend";
    case MaskedCopyForm::Plain:
      break;
  }
  return "plain";
}

void CopyImageMasked(const Image& image, int left, int top, MaskedCopyForm form) {
  if (!MaskedCopyFormAvailable(form) || image.width <= 0 || image.height <= 0 ||
      image.texels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return;
  }
  // The image's columns x0..x1 and rows y0..y1 (ends exclusive) that land in the frame, in
  // 64 bits so that no placement overflows.
  const auto clip = [](long long at, int size, int screen, int& first, int& end) {
    first = static_cast<int>(std::clamp<long long>(-at, 0, size));
    end = static_cast<int>(std::clamp<long long>(screen - at, first, size));
  };
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  clip(left, image.width, ScreenWidth, x0, x1);
  clip(top, image.height, ScreenHeight, y0, y1);
  if (x0 >= x1 || y0 >= y1) return;
  MarkFrameDrawn(left + x0, left + x1 - 1, top + y0, top + y1 - 1);
  const ColorValue* from = image.texels.data() + static_cast<std::ptrdiff_t>(y0) * image.width + x0;
  ColorValue* to = FramePixels + (top + y0) * ScreenWidth + (left + x0);
  const int count = x1 - x0;
  const int rows = y1 - y0;
  switch (form) {
#if defined(__x86_64__) || defined(__i386__)
    case MaskedCopyForm::MaskStore:
      CopyRows<MaskedCopyForm::MaskStore>(from, image.width, to, count, rows);
      return;
    case MaskedCopyForm::Blend:
      CopyRows<MaskedCopyForm::Blend>(from, image.width, to, count, rows);
      return;
#endif
    default:
      break;
  }
  for (int row = 0; row < rows; ++row, from += image.width, to += ScreenWidth) CopyRunPlain(from, to, count);
}
