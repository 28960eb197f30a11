// The MP4 writer of a build made without FFmpeg (PATTERNBED_MP4=OFF): every MP4 capture is
// refused with its reason. Such a build exists for valgrind, which cannot start a program
// that loads Debian's FFmpeg on some processors (a library below it times itself with an
// instruction valgrind does not decode).
#include "platform/imagefile/image_file.h"

Mp4Video* StartMp4Video(int, const ImageSettings&, std::string& error) {
  error = "this build has no MP4 writer (it was configured with PATTERNBED_MP4=OFF)";
  return nullptr;
}

bool AddMp4Frame(Mp4Video*, const ColorValue*) { return false; }

bool FinishMp4Video(Mp4Video*, const ImageSettings&, std::int64_t&) { return false; }

void EndMp4Video(Mp4Video*) {}
