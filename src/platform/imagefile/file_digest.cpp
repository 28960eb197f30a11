// SHA-256 of a file (nettle), so that a capture names exactly the pattern and sheet it used.
#include <fcntl.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/imagefile/image_file.h"

// Streams a file through SHA-256 in pieces of at most 64 KiB, so memory use does not grow with the
// file. An interrupted read is tried again; any other failure returns false with a reason and
// leaves hex as it was. The descriptor is closed on each way out once it is open.
bool FileSha256(const std::string& path, std::string& hex, std::string& error) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, before fstat can refuse it.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    error = "cannot read '" + path + "': not a regular file";
    return false;
  }
  sha256_ctx context;
  sha256_init(&context);
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = "cannot read '" + path + "': " + std::strerror(errno);
      close(descriptor);
      return false;
    }
    sha256_update(&context, static_cast<std::size_t>(got), buffer);
  }
  close(descriptor);
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
  static constexpr char Digits[] = "0123456789abcdef";
  hex.clear();
  for (const std::uint8_t byte : digest) {
    // High half first: 0xA7 gives "a7".
    hex += Digits[byte >> 4];
    hex += Digits[byte & 15];
  }
  return true;
}
