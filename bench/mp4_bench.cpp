// Encoding frames of the full pool into an MP4, as a capture to .mp4 does: the colour
// conversion with its 2 x 2 repetition, libx264 and the muxer, per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "full_pool.h"
#include "platform/imagefile/image_file.h"
#include "platform/raster/frame.h"

namespace {

// Consecutive frames of the full pool, so that each encoded frame differs from the last as
// a capture's do.
constexpr int DistinctFrames = 60;

void BM_Mp4FullPoolFrame(benchmark::State& state) {
  PrepareFullPool();
  RestoreFullPool();
  std::vector<std::vector<ColorValue>> frames;
  for (int i = 0; i < DistinctFrames; ++i) {
    RunFrameWithoutPresent();
    frames.emplace_back(std::begin(FramePixels), std::end(FramePixels));
  }
  const std::string path = "/tmp/patternbed-bench-" + std::to_string(getpid()) + ".mp4";
  OutputFile file;
  std::string error;
  Mp4Video* video = CreateOutputFile(path, file, error) ? StartMp4Video(file.descriptor, {}, error) : nullptr;
  if (video == nullptr) {
    state.SkipWithError(error.c_str());
    DiscardOutputFile(file);
    return;
  }
  std::size_t next = 0;
  for (auto _ : state) {
    if (!AddMp4Frame(video, frames[next].data())) state.SkipWithError("libavcodec failed");
    next = (next + 1) % frames.size();
  }
  std::int64_t bytes = 0;
  FinishMp4Video(video, {}, bytes);
  EndMp4Video(video);
  DiscardOutputFile(file);
  state.counters["KB/frame"] = static_cast<double>(bytes) / 1024.0 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Mp4FullPoolFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
