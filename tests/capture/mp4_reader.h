// Decodes an MP4 with libavformat and libavcodec, for the tests: its frames as Y'CbCr
// planes and what its container says about them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DecodedVideoFrame {
  std::vector<std::uint8_t> luma;  // width x height
  std::vector<std::uint8_t> cb;    // (width / 2) x (height / 2)
  std::vector<std::uint8_t> cr;
};

struct DecodedVideo {
  std::string codec;  // e.g. "h264"
  int profile = -1;   // FF_PROFILE_H264_*
  std::string pixelFormat;
  int width = 0;
  int height = 0;
  int frameRateNumerator = 0;  // the stream's average frame rate
  int frameRateDenominator = 0;
  std::int64_t durationMicroseconds = -1;  // the container's
  std::vector<std::int64_t> frameStarts;   // each frame's start in microseconds
  std::map<std::string, std::string> metadata;
  std::vector<DecodedVideoFrame> frames;
};

// False (with the reason) when the file cannot be opened or decoded.
bool DecodeVideo(const std::string& path, DecodedVideo& video, std::string& error);

// The names of the MP4 file's top-level boxes in file order ("ftyp", "moov", "mdat", ...).
std::vector<std::string> TopLevelBoxes(const std::vector<std::uint8_t>& bytes);
