// Arbitrary bytes as a key log: the reader must refuse them with "NAME:LINE: ..." or accept
// them, and an accepted log written out again must read back as the very same changes and
// replay without fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keylog/key_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  KeyLog log;
  std::string error;
  if (!ParseKeyLog("fuzz.txt", text, log, error)) {
    if (error.rfind("fuzz.txt:", 0) != 0) std::abort();
    return 0;
  }
  KeyLog again;
  if (!ParseKeyLog("again.txt", FormatKeyLog(log), again, error)) std::abort();
  if (again.changes.size() != log.changes.size()) std::abort();
  for (std::size_t i = 0; i < log.changes.size(); ++i) {
    const KeyChange& a = log.changes[i];
    const KeyChange& b = again.changes[i];
    if (a.frame != b.frame || a.scanCode != b.scanCode || a.down != b.down) std::abort();
  }
  KeyReplay replay;
  replay.log = &log;
  std::uint8_t keys[KeyStateCount];
  for (const KeyChange& change : log.changes) ReplayKeys(replay, change.frame, keys);
  if (replay.next != log.changes.size()) std::abort();
  return 0;
}
