// libavformat demuxes, libavcodec decodes; every frame is kept as planes.
#include "mp4_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace {

// Decodes a video file into memory and, separately, lists the boxes of an MP4 from its raw bytes.
// DecodeVideo opens the container, notes its metadata and stream parameters, then hands over to
// DecodeAll, which feeds packets to the decoder and passes each finished picture to KeepFrame. All
// of them fill the same DecodedVideo, where frames and frameStarts grow together and share an
// index.
void KeepFrame(const AVFrame* frame, AVRational timeBase, DecodedVideo& video) {
  DecodedVideoFrame kept;
  const auto copyPlane = [&](int plane, int width, int height, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      // Rows are copied one at a time because linesize may be larger than the width; the copy is
      // packed without that padding.
      std::memcpy(out.data() + static_cast<std::size_t>(y) * width, frame->data[plane] + y * frame->linesize[plane],
                  static_cast<std::size_t>(width));
    }
  };
  copyPlane(0, frame->width, frame->height, kept.luma);
  // Chroma is halved both ways, which holds only for 4:2:0 pictures; DecodeAll checks the format
  // before calling.
  copyPlane(1, frame->width / 2, frame->height / 2, kept.cb);
  copyPlane(2, frame->width / 2, frame->height / 2, kept.cr);
  video.frames.push_back(std::move(kept));
  // Timestamps count in the stream's time base: with a base of 1/60, timestamp 3 becomes 50000
  // microseconds.
  video.frameStarts.push_back(av_rescale_q(frame->best_effort_timestamp, timeBase, AVRational{1, 1000000}));
}

bool DecodeAll(AVFormatContext* format, int streamIndex, AVCodecContext* decoder, DecodedVideo& video) {
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const AVRational timeBase = format->streams[streamIndex]->time_base;
  bool ok = packet != nullptr && frame != nullptr;
  const auto drain = [&] {
    // Any nonzero result ends the loop, such as the decoder asking for more input or being fully
    // drained.
    while (avcodec_receive_frame(decoder, frame) == 0) {
      if (frame->format != AV_PIX_FMT_YUV420P) return false;
      KeepFrame(frame, timeBase, video);
    }
    return true;
  };
  while (ok && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == streamIndex) ok = avcodec_send_packet(decoder, packet) >= 0 && drain();
    // Packets of other streams are released here too; each read hands over a new reference.
    av_packet_unref(packet);
  }
  // The null packet tells the decoder that input has ended, so it gives out the frames it still
  // holds back; without it the last ones could be missing.
  ok = ok && avcodec_send_packet(decoder, nullptr) >= 0 && drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  return ok;
}

}  // namespace

bool DecodeVideo(const std::string& path, DecodedVideo& video, std::string& error) {
  video = DecodedVideo{};
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(format, nullptr) < 0) {
    // A failed open has already freed the context and set the pointer to null, which this call
    // accepts; after a failed stream probe it does the closing.
    avformat_close_input(&format);
    error = "libavformat cannot read " + path;
    return false;
  }
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
    video.metadata[entry->key] = entry->value;
  }
  video.durationMicroseconds = format->duration;
  const AVCodec* codec = nullptr;
  const int streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  AVCodecContext* decoder = streamIndex >= 0 ? avcodec_alloc_context3(codec) : nullptr;
  bool ok = decoder != nullptr;
  if (ok) {
    const AVStream* stream = format->streams[streamIndex];
    ok = avcodec_parameters_to_context(decoder, stream->codecpar) >= 0;
    decoder->thread_count = 1;
    ok = ok && avcodec_open2(decoder, codec, nullptr) >= 0;
    video.codec = codec->name;
    video.profile = stream->codecpar->profile;
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
    video.pixelFormat = name != nullptr ? name : "?";
    video.width = stream->codecpar->width;
    video.height = stream->codecpar->height;
    video.frameRateNumerator = stream->avg_frame_rate.num;
    video.frameRateDenominator = stream->avg_frame_rate.den;
    ok = ok && DecodeAll(format, streamIndex, decoder, video);
  }
  // Both calls accept a null pointer, so a file without a video stream takes this path as well.
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  if (!ok) error = "libavcodec cannot decode " + path;
  return ok;
}

// Each box begins with a big-endian 32-bit size, header included, and a four-character name. The
// walk jumps from header to header: a first box of size 24 puts the next one at offset 24.
std::vector<std::string> TopLevelBoxes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint64_t size = std::uint64_t{bytes[at]} << 24 | std::uint64_t{bytes[at + 1]} << 16 |
                         std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    names.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    // A size of 1 means that the real size follows the name as 64 bits.
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 0; i < 8; ++i) size = size << 8 | bytes[at + 8 + i];
    }
    // A box cannot be smaller than its header, and size 0 means it runs to the end of the file.
    // Either way the walk stops, with the name already listed.
    if (size < 8) break;
    at += size;
  }
  return names;
}
