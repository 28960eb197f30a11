// Key logs from inputs.
#include "analysis/outputs/witness_log.h"

#include <cstdint>

std::string WitnessKeyLog(const std::vector<PlayerInput>& inputs) {
  static constexpr const char* Names[5] = {"left", "right", "up", "down", "shift"};
  std::string text = "# the way through: frame, key, down or up\n";
  bool held[5] = {};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const PlayerInput& in = inputs[i];
    const bool wanted[5] = {in.left, in.right, in.up, in.down, in.focus};
    const std::string frame = std::to_string(static_cast<std::int64_t>(i) + 1);
    // Releases before presses, so a line never holds more than the frame does.
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < 5; ++k) {
        if (held[k] == wanted[k] || wanted[k] != (pass == 1)) continue;
        text += frame + " " + Names[k] + (wanted[k] ? " down\n" : " up\n");
        held[k] = wanted[k];
      }
    }
  }
  return text;
}
