// Frames as H.264 video in an MP4 through libavcodec (libx264) and libavformat, written
// straight into the output file's descriptor, with the settings in the container's metadata.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/imagefile/image_file.h"

namespace {

constexpr int IoBufferBytes = 1 << 16;

// The descriptor and a position of our own, so that the muxer's reading pass (when it moves
// the index to the front) does not disturb its writing one.
struct DescriptorIo {
  int descriptor = -1;
  std::int64_t position = 0;
};

int ReadFrom(void* opaque, std::uint8_t* buffer, int size) {
  auto* io = static_cast<DescriptorIo*>(opaque);
  for (;;) {
    const ssize_t got = pread(io->descriptor, buffer, static_cast<std::size_t>(size), io->position);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    io->position += got;
    return static_cast<int>(got);
  }
}

int WriteTo(void* opaque, std::uint8_t* buffer, int size) {
  auto* io = static_cast<DescriptorIo*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t written = pwrite(io->descriptor, buffer + done, static_cast<std::size_t>(size - done), io->position);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return AVERROR(errno);
    done += static_cast<int>(written);
    io->position += written;
  }
  return size;
}

std::int64_t SeekIn(void* opaque, std::int64_t offset, int whence) {
  auto* io = static_cast<DescriptorIo*>(opaque);
  struct stat status {};
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return fstat(io->descriptor, &status) == 0 ? status.st_size : AVERROR(errno);
    case SEEK_SET: io->position = offset; break;
    case SEEK_CUR: io->position += offset; break;
    case SEEK_END:
      if (fstat(io->descriptor, &status) != 0) return AVERROR(errno);
      io->position = status.st_size + offset;
      break;
    default: return AVERROR(EINVAL);
  }
  return io->position;
}

AVIOContext* OpenDescriptorIo(int descriptor, bool writing) {
  auto* io = new DescriptorIo{descriptor, 0};
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(IoBufferBytes));
  AVIOContext* context = buffer == nullptr ? nullptr
                                           : avio_alloc_context(buffer, IoBufferBytes, writing ? 1 : 0, io,
                                                                writing ? nullptr : ReadFrom,
                                                                writing ? WriteTo : nullptr, SeekIn);
  if (context == nullptr) {
    av_free(buffer);
    delete io;
  }
  return context;
}

void CloseDescriptorIo(AVIOContext*& context) {
  if (context == nullptr) return;
  avio_flush(context);
  delete static_cast<DescriptorIo*>(context->opaque);
  av_freep(&context->buffer);
  avio_context_free(&context);
}

// The muxer reopens its own output to read it back while it moves the index to the front
// (faststart); it gets a reading view of the same descriptor, never a path.
int OpenAgain(AVFormatContext* format, AVIOContext** pb, const char*, int flags, AVDictionary**) {
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  *pb = OpenDescriptorIo(static_cast<int>(reinterpret_cast<std::intptr_t>(format->opaque)), false);
  return *pb == nullptr ? AVERROR(ENOMEM) : 0;
}

// A failed read must fail the muxer's pass, which otherwise leaves a file whose index
// points at data that was never moved.
int CloseAgain(AVFormatContext*, AVIOContext* pb) {
  const int error = pb->error;
  CloseDescriptorIo(pb);
  return error;
}

// Frame pixels (0xAARRGGBB) to BT.709 limited-range Y'CbCr, each source pixel becoming a
// 2 x 2 block of luma and exactly one chroma sample, so 4:2:0 loses no colour:
//   Y  = 16 + (  47 R + 157 G +  16 B) / 256        (0.2126, 0.7152, 0.0722 of 219/255)
//   Cb = 128 + ( -26 R -  86 G + 112 B) / 256
//   Cr = 128 + ( 112 R - 102 G -  10 B) / 256
// rounded to nearest (the sums are taken with 128 added before the shift).
void ConvertFrame(const ColorValue* pixels, AVFrame* frame) {
  for (int y = 0; y < ScreenHeight; ++y) {
    const ColorValue* row = pixels + y * ScreenWidth;
    std::uint8_t* luma0 = frame->data[0] + static_cast<std::ptrdiff_t>(2 * y) * frame->linesize[0];
    std::uint8_t* luma1 = luma0 + frame->linesize[0];
    std::uint8_t* cb = frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1];
    std::uint8_t* cr = frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2];
    for (int x = 0; x < ScreenWidth; ++x) {
      const int r = static_cast<int>(row[x] >> 16 & 0xFF);
      const int g = static_cast<int>(row[x] >> 8 & 0xFF);
      const int b = static_cast<int>(row[x] & 0xFF);
      const auto l = static_cast<std::uint8_t>(16 + ((47 * r + 157 * g + 16 * b + 128) >> 8));
      luma0[2 * x] = luma0[2 * x + 1] = l;
      cb[x] = static_cast<std::uint8_t>(128 + ((-26 * r - 86 * g + 112 * b + 128) >> 8));
      cr[x] = static_cast<std::uint8_t>(128 + ((112 * r - 102 * g - 10 * b + 128) >> 8));
    }
    std::memcpy(luma1, luma0, Mp4Width);
  }
}

}  // namespace

struct Mp4Video {
  AVFormatContext* format = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  std::int64_t frames = 0;
};

namespace {

// Hands every packet the encoder has ready to the muxer; false on an error.
bool DrainPackets(Mp4Video* video) {
  for (;;) {
    const int received = avcodec_receive_packet(video->encoder, video->packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) return false;
    av_packet_rescale_ts(video->packet, video->encoder->time_base, video->stream->time_base);
    video->packet->stream_index = video->stream->index;
    if (av_interleaved_write_frame(video->format, video->packet) < 0) return false;
  }
}

// The settings as container metadata; the index, and with it the metadata, is written at
// the end, so settings known only after the frames (what the player took) still go in.
void StoreSettings(AVFormatContext* format, const ImageSettings& settings) {
  for (const ImageSetting& setting : settings) {
    av_dict_set(&format->metadata, ("patternbed:" + setting.key).c_str(), setting.value.c_str(), 0);
  }
}

bool SetUp(Mp4Video* video, int descriptor, const ImageSettings& settings, std::string& error) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (codec == nullptr) {
    error = "this libavcodec has no H.264 encoder (libx264)";
    return false;
  }
  if (avformat_alloc_output_context2(&video->format, nullptr, "mp4", nullptr) < 0) {
    error = "libavformat has no MP4 muxer";
    return false;
  }
  AVFormatContext* format = video->format;
  format->flags |= AVFMT_FLAG_BITEXACT;
  format->opaque = reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor));
  format->io_open = OpenAgain;
  format->io_close2 = CloseAgain;
  format->pb = OpenDescriptorIo(descriptor, true);
  video->encoder = avcodec_alloc_context3(codec);
  video->stream = avformat_new_stream(format, nullptr);
  video->frame = av_frame_alloc();
  video->packet = av_packet_alloc();
  if (format->pb == nullptr || video->encoder == nullptr || video->stream == nullptr || video->frame == nullptr ||
      video->packet == nullptr) {
    error = "out of memory starting the video encoder";
    return false;
  }
  AVCodecContext* encoder = video->encoder;
  encoder->width = Mp4Width;
  encoder->height = Mp4Height;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = AVRational{1, Mp4FramesPerSecond};
  encoder->framerate = AVRational{Mp4FramesPerSecond, 1};
  encoder->sample_aspect_ratio = AVRational{1, 1};
  encoder->color_range = AVCOL_RANGE_MPEG;
  encoder->colorspace = AVCOL_SPC_BT709;
  encoder->color_primaries = AVCOL_PRI_BT709;
  encoder->color_trc = AVCOL_TRC_BT709;
  encoder->gop_size = 2 * Mp4FramesPerSecond;
  encoder->max_b_frames = 0;
  // A fixed two threads (libx264 is deterministic for a given count, whatever the machine has)
  // and bit-exact output: the same frames give the same bytes on any machine.
  encoder->thread_count = 2;
  encoder->flags |= AV_CODEC_FLAG_BITEXACT;
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The fastest preset with the 8x8 transform, which is what makes the stream High profile;
  // CRF 16 keeps the sprites' edges well above 40 dB.
  av_opt_set(encoder->priv_data, "preset", "ultrafast", 0);
  av_opt_set(encoder->priv_data, "profile", "high", 0);
  av_opt_set(encoder->priv_data, "crf", "16", 0);
  av_opt_set(encoder->priv_data, "x264-params", "8x8dct=1", 0);
  if (avcodec_open2(encoder, codec, nullptr) < 0) {
    error = "libavcodec could not open the H.264 encoder";
    return false;
  }
  video->stream->time_base = encoder->time_base;
  video->stream->avg_frame_rate = encoder->framerate;
  if (avcodec_parameters_from_context(video->stream->codecpar, encoder) < 0) {
    error = "libavformat could not take the encoder's parameters";
    return false;
  }
  StoreSettings(format, settings);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart+use_metadata_tags", 0);
  av_dict_set(&options, "video_track_timescale", "60", 0);
  const int written = avformat_write_header(format, &options);
  av_dict_free(&options);
  if (written < 0) {
    error = "libavformat could not start the MP4 file";
    return false;
  }
  video->frame->format = AV_PIX_FMT_YUV420P;
  video->frame->width = Mp4Width;
  video->frame->height = Mp4Height;
  if (av_frame_get_buffer(video->frame, 0) < 0) {
    error = "out of memory for a video frame";
    return false;
  }
  return true;
}

}  // namespace

Mp4Video* StartMp4Video(int descriptor, const ImageSettings& settings, std::string& error) {
  av_log_set_level(AV_LOG_ERROR);
  auto* video = new Mp4Video;
  if (!SetUp(video, descriptor, settings, error)) {
    EndMp4Video(video);
    return nullptr;
  }
  return video;
}

bool AddMp4Frame(Mp4Video* video, const ColorValue* pixels) {
  // The encoder may still hold a reference to the last frame's planes.
  if (av_frame_make_writable(video->frame) < 0) return false;
  ConvertFrame(pixels, video->frame);
  video->frame->pts = video->frames;
  if (avcodec_send_frame(video->encoder, video->frame) < 0) return false;
  video->frames += 1;
  return DrainPackets(video);
}

bool FinishMp4Video(Mp4Video* video, const ImageSettings& settings, std::int64_t& fileBytes) {
  if (avcodec_send_frame(video->encoder, nullptr) < 0 || !DrainPackets(video)) return false;
  StoreSettings(video->format, settings);
  if (av_write_trailer(video->format) < 0) return false;
  avio_flush(video->format->pb);
  fileBytes = avio_size(video->format->pb);
  return video->format->pb->error == 0 && fileBytes > 0;
}

void EndMp4Video(Mp4Video* video) {
  if (video == nullptr) return;
  if (video->format != nullptr) {
    CloseDescriptorIo(video->format->pb);
    avformat_free_context(video->format);
  }
  avcodec_free_context(&video->encoder);
  av_frame_free(&video->frame);
  av_packet_free(&video->packet);
  delete video;
}
