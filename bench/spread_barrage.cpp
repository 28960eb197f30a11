// The spread barrage: its pattern and its start.
#include "spread_barrage.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "full_pool.h"
#include "platform/headless/headless.h"
#include "tasks/task_pool.h"

namespace {
// One seed bullet waits a frame (so that the top runner's slot is free again), then fires
// COUNT bullets (9,998 for the full pool) downwards and to the sides; each slows to a stop
// over 60 frames, spread over the field, and then runs a change of speed every frame for
// ever. The seed keeps running too. So the full pool holds the meter and 9,999 bullets,
// every one with a runner.
const char* const FullPoolPattern = R"(<?xml version="1.0" ?>
<bulletml>
<action label="top">
  <fire><direction type="absolute">180</direction><speed>0</speed><bulletRef label="seed"/></fire>
  <wait>TOPWAIT</wait>
</action>
<bullet label="seed"><action>
  <wait>1</wait>
  <repeat><times>COUNT</times><action>
    <fire><direction type="absolute">90+$rand*180</direction><speed>0.5+$rand*5</speed><bulletRef label="spread"/></fire>
  </action></repeat>
  <repeat><times>1000000</times><action><wait>1</wait></action></repeat>
</action></bullet>
<bullet label="spread"><action>
  <changeSpeed><speed>0</speed><term>60</term></changeSpeed><wait>60</wait>
  <repeat><times>1000000</times><action>
    <changeSpeed><speed type="relative">0</speed><term>1</term></changeSpeed><wait>1</wait>
  </action></repeat>
</action></bullet>
</bulletml>
)";

}  // namespace

std::filesystem::path StartSpreadBarrage(int spread, bool topWaits) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("patternbed-bench-" + std::to_string(getpid()) + ".xml");
  std::string text = FullPoolPattern;
  text.replace(text.find("COUNT"), 5, std::to_string(spread));
  text.replace(text.find("TOPWAIT"), 7, topWaits ? "1000000" : "0");
  std::ofstream(path) << text;
  StartBenchHeadless();
  ProgramOptions options;
  options.patternPath = path.string();
  StartBarrage(options);
  for (int frame = 0; frame < 80; ++frame) {
    DrawBarrageFrame();
    Headless.clock += 16;
  }
  if (LiveBulletCount != spread + 1 || !ShownError.empty()) {
    std::fprintf(stderr, "the barrage holds %d bullets: %s\n", static_cast<int>(LiveBulletCount), ShownError.c_str());
    std::exit(1);
  }
  return path;
}
