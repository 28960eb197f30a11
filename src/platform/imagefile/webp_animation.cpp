// Frames as a lossless animated WebP through libwebp's animation encoder; the settings go
// into an XMP packet through libwebpmux.
#include <webp/encode.h>
#include <webp/mux.h>

#include <string>

#include "platform/imagefile/image_file.h"

// The fastest lossless effort: at the pattern's fullest, preset 1 makes files 26 % smaller
// but takes twice as long a frame, which would make capture slower than real time.
constexpr int LosslessPreset = 0;

struct WebpAnimation {
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config{};
  std::int64_t frames = 0;
};

namespace {

// Frame i's start on the 60 Hz clock, in whole milliseconds.
int FrameStart(std::int64_t frame) { return static_cast<int>(frame * 1000 / 60); }

std::string EscapeXml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string XmpPacket(const ImageSettings& settings) {
  std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:patternbed=\"";
  xmp += SettingsNamespace;
  xmp += "\">\n";
  for (const ImageSetting& setting : settings) {
    xmp += "   <patternbed:" + setting.key + ">" + EscapeXml(setting.value) + "</patternbed:" + setting.key + ">\n";
  }
  xmp += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>";
  return xmp;
}

}  // namespace

WebpAnimation* StartWebpAnimation() {
  auto* animation = new WebpAnimation;
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&animation->config) ||
      !WebPConfigLosslessPreset(&animation->config, LosslessPreset)) {
    delete animation;
    return nullptr;
  }
  options.anim_params.loop_count = 0;  // for ever
  options.anim_params.bgcolor = 0xFF000000u;
  options.allow_mixed = 0;
  animation->config.lossless = 1;
  animation->config.exact = 1;
  animation->config.thread_level = 0;  // one thread: the same bytes on every machine
  animation->encoder = WebPAnimEncoderNew(ScreenWidth, ScreenHeight, &options);
  if (animation->encoder == nullptr) {
    delete animation;
    return nullptr;
  }
  return animation;
}

bool AddWebpFrame(WebpAnimation* animation, const ColorValue* pixels) {
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return false;
  picture.use_argb = 1;
  picture.width = ScreenWidth;
  picture.height = ScreenHeight;
  // The frame's words are 0xAARRGGBB: in memory B, G, R, A; alpha is ignored (opaque).
  bool added = WebPPictureImportBGRX(&picture, reinterpret_cast<const std::uint8_t*>(pixels),
                                     ScreenWidth * static_cast<int>(sizeof(ColorValue))) != 0;
  added = added && WebPAnimEncoderAdd(animation->encoder, &picture, FrameStart(animation->frames),
                                      &animation->config) != 0;
  WebPPictureFree(&picture);
  if (added) animation->frames += 1;
  return added;
}

bool FinishWebpAnimation(WebpAnimation* animation, const ImageSettings& settings, ImageBytes& out) {
  out.clear();
  if (WebPAnimEncoderAdd(animation->encoder, nullptr, FrameStart(animation->frames), nullptr) == 0) return false;
  WebPData assembled;
  WebPDataInit(&assembled);
  if (WebPAnimEncoderAssemble(animation->encoder, &assembled) == 0) return false;
  // The encoder's memory is no longer needed; free it before the mux makes its copy.
  WebPAnimEncoderDelete(animation->encoder);
  animation->encoder = nullptr;
  WebPMux* mux = WebPMuxCreate(&assembled, 1);
  WebPDataClear(&assembled);
  if (mux == nullptr) return false;
  const std::string xmp = XmpPacket(settings);
  const WebPData xmpData{reinterpret_cast<const std::uint8_t*>(xmp.data()), xmp.size()};
  WebPData file;
  WebPDataInit(&file);
  const bool made = WebPMuxSetChunk(mux, "XMP ", &xmpData, 1) == WEBP_MUX_OK && WebPMuxAssemble(mux, &file) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  if (made) out.assign(file.bytes, file.bytes + file.size);
  WebPDataClear(&file);
  return made;
}

void EndWebpAnimation(WebpAnimation* animation) {
  if (animation == nullptr) return;
  if (animation->encoder != nullptr) WebPAnimEncoderDelete(animation->encoder);
  delete animation;
}
