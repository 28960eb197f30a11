// Decoding with WebPAnimDecoder, which composes every frame onto the full canvas.
#include "webp_reader.h"

#include <webp/demux.h>

#include <cstring>
#include <fstream>
#include <iterator>

// Plays an in-memory WebP through libwebp's animation decoder and keeps every composed canvas with
// its end time, then the XMP chunk if there is one. The decoder reads from the caller's bytes,
// which must stay in place until it is deleted. When a frame fails the result is false, but out
// keeps the frames decoded before it.
bool DecodeAnimation(const std::vector<std::uint8_t>& bytes, DecodedAnimation& out) {
  out = DecodedAnimation{};
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_BGRA;  // in memory B, G, R, A: a 0xAARRGGBB word on this machine
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return false;
  WebPAnimInfo info;
  bool ok = WebPAnimDecoderGetInfo(decoder, &info) != 0;
  if (ok) {
    out.width = static_cast<int>(info.canvas_width);
    out.height = static_cast<int>(info.canvas_height);
    out.loopCount = static_cast<int>(info.loop_count);
    const std::size_t pixels = std::size_t{info.canvas_width} * info.canvas_height;
    while (ok && WebPAnimDecoderHasMoreFrames(decoder)) {
      std::uint8_t* canvas = nullptr;
      int timestamp = 0;
      ok = WebPAnimDecoderGetNext(decoder, &canvas, &timestamp) != 0;
      if (!ok) break;
      std::vector<std::uint32_t> frame(pixels);
      // The canvas belongs to the decoder and is reused for the next frame, so its pixels are
      // copied out, four bytes each.
      std::memcpy(frame.data(), canvas, pixels * 4);
      out.frames.push_back(std::move(frame));
      // Two frames of 50 ms each give 50 and 100 here.
      out.endTimes.push_back(timestamp);
    }
    WebPChunkIterator chunk;
    if (ok && WebPDemuxGetChunk(WebPAnimDecoderGetDemuxer(decoder), "XMP ", 1, &chunk)) {
      out.xmp.assign(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
      WebPDemuxReleaseChunkIterator(&chunk);
    }
  }
  WebPAnimDecoderDelete(decoder);
  return ok;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
