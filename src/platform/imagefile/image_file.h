// What capture writes through: frames encoded as a PNG still, a lossless animated WebP or
// an H.264 MP4 with the settings stored inside, output files that appear whole or not at
// all, file digests, and whether standard error is a terminal. Used by src/capture/, and by
// src/analysis/ for its output files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

using ImageBytes = std::vector<std::uint8_t>;

// One stored setting: key is ASCII letters, digits and '-'; value is UTF-8 text.
struct ImageSetting {
  std::string key;
  std::string value;
};
using ImageSettings = std::vector<ImageSetting>;

// The namespace of the settings: PNG keywords are "patternbed:KEY", XMP properties
// patternbed:KEY in this namespace.
constexpr const char* SettingsNamespace = "urn:patternbed:capture:1#";

// A 640 x 480 frame in FramePixels' layout as an 8-bit RGB PNG, with the settings as
// text chunks (tEXt for ASCII values, iTXt otherwise). False if libpng fails.
bool EncodePngStill(const ColorValue* pixels, const ImageSettings& settings, ImageBytes& out);
// The same for a picture of any size (a contact sheet), row-major width x height.
bool EncodePng(const ColorValue* pixels, int width, int height, const ImageSettings& settings, ImageBytes& out);

// A lossless animated WebP at 60 frames a second, looping: frame i (from 0) starts at
// i * 1000 / 60 ms, so durations of 16, 17, 17 ms repeat and every 60 frames last 1000 ms.
struct WebpAnimation;
// Null if libwebp cannot start an encoder.
WebpAnimation* StartWebpAnimation();
// Adds the next frame; false if libwebp fails.
bool AddWebpFrame(WebpAnimation* animation, const ColorValue* pixels);
// Ends the animation, adds the settings as an XMP packet and gives the file's bytes.
bool FinishWebpAnimation(WebpAnimation* animation, const ImageSettings& settings, ImageBytes& out);
// Frees the encoder, finished or not.
void EndWebpAnimation(WebpAnimation* animation);

// An H.264 video (High profile, yuv420p) in an MP4 whose index comes first (faststart), at
// exactly 60 frames a second (time base 1/60: frame i starts at i/60 s), each frame shown
// at 1280 x 960, every pixel repeated 2 x 2, so that 4:2:0 chroma holds one sample per
// source pixel. Written straight into an open file (an OutputFile's descriptor), which must
// be empty and seekable. One encoder thread and bit-exact flags: the same frames and
// library versions give the same bytes. The settings are the container's metadata, keys
// "patternbed:KEY".
constexpr int Mp4Width = 2 * ScreenWidth;
constexpr int Mp4Height = 2 * ScreenHeight;
constexpr int Mp4FramesPerSecond = 60;
struct Mp4Video;
// Null with a one-line reason if libavcodec or libavformat cannot start.
Mp4Video* StartMp4Video(int descriptor, const ImageSettings& settings, std::string& error);
// Encodes the next frame; false if libavcodec or the file fails.
bool AddMp4Frame(Mp4Video* video, const ColorValue* pixels);
// Flushes the encoder and writes the index, with `settings` (those given at the start and
// any added since) as its metadata, at the front of the file, giving the file's size; false
// on failure.
bool FinishMp4Video(Mp4Video* video, const ImageSettings& settings, std::int64_t& fileBytes);
// Frees the encoder and muxer, finished or not (the file is the OutputFile's to keep or remove).
void EndMp4Video(Mp4Video* video);

// A file written under a temporary name beside its final path and renamed over it at the
// end, so that the final path never holds a partial file. While one is open, SIGINT,
// SIGTERM and SIGHUP remove the temporary file and then end the process as they would have.
struct OutputFile {
  int descriptor = -1;
  std::string temporaryPath;
  std::string finalPath;
};
// Creates the temporary file (exclusively, mode 0666 less the umask), open for reading
// too, as the MP4 muxer reads back what it wrote. False with a
// one-line reason when the folder cannot take it.
bool CreateOutputFile(const std::string& path, OutputFile& file, std::string& error);
// Writes all the bytes; false with a reason (the file stays open for DiscardOutputFile).
bool WriteOutputFile(OutputFile& file, const ImageBytes& bytes, std::string& error);
// Flushes to disk and renames the file to its final path; on failure the temporary file is removed.
bool CommitOutputFile(OutputFile& file, std::string& error);
// Closes and removes the temporary file.
void DiscardOutputFile(OutputFile& file);
// True when both paths name one existing file (the same device and inode).
bool SameExistingFile(const std::string& first, const std::string& second);

// The SHA-256 of a file's bytes as 64 lowercase hex digits; false with a reason when it
// cannot be read (only regular files are read).
bool FileSha256(const std::string& path, std::string& hex, std::string& error);

// Progress bars are drawn only for a person watching.
bool StandardErrorIsTerminal();
