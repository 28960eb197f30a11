// A barrage window played from SDL's virtual game controller, for test_pad.py to run under
// Xvfb: a replay taken over by the pad, moves and focus, the stick's dead zone, pause,
// rewind, and the pad unplugged mid-play. The key log --record writes must be the one the same
// keys typed would write, which is built here from the keys a person would hold frame by
// frame. Prints "pad session: ok" and exits 0, or says what differed and exits 1.
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "barrage/barrage_program.h"
#include "keylog/key_log.h"
#include "keylog/key_session.h"
#include "options/options.h"
#include "platform/sdl/sdl_test_hook.h"
#include "practice/practice_session.h"

namespace {

constexpr int Left = 0xCB, Right = 0xCD, Up = 0xC8, Down = 0xD0, Shift = 0x2A, Space = 0x39;

SDL_Joystick* Pad = nullptr;
int Failures = 0;
std::int64_t PracticeAtRead91 = -1;
std::int64_t TookOverAt = 0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "pad session: %s\n", what.c_str());
  Failures += 1;
}

void Button(SDL_GameControllerButton button, bool down) {
  SDL_JoystickSetVirtualButton(Pad, button, down ? 1 : 0);
}

// The pad for read n (frames of the window counted from 1).
void DrivePad() {
  const std::int64_t read = Session.frame + 1;
  if (read == 1) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    Pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
    if (Pad == nullptr) Fail(std::string("no virtual pad: ") + SDL_GetError());
  }
  if (Pad == nullptr) return;
  if (read == 91) PracticeAtRead91 = Practice.frame;
  if (read == 32) TookOverAt = Session.tookOverAt;
  Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, (read >= 31 && read <= 40) || (read >= 91 && read <= 100));
  const bool upLeft = read >= 41 && read <= 50;
  const bool dead = read >= 51 && read <= 55;
  SDL_JoystickSetVirtualAxis(Pad, SDL_CONTROLLER_AXIS_LEFTX, upLeft ? -20000 : dead ? 7000 : 0);
  SDL_JoystickSetVirtualAxis(Pad, SDL_CONTROLLER_AXIS_LEFTY, upLeft ? -20000 : dead ? -7000 : 0);
  Button(SDL_CONTROLLER_BUTTON_A, upLeft);
  Button(SDL_CONTROLLER_BUTTON_START, read == 56 || read == 61);
  Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, read >= 62 && read <= 80);
  Button(SDL_CONTROLLER_BUTTON_X, read >= 81 && read <= 90);
  if (read == 101) {
    // Unplugged: the window plays on from the keyboard.
    SDL_JoystickClose(Pad);
    SDL_JoystickDetachVirtual(0);
    Pad = nullptr;
  }
  SDL_GameControllerUpdate();
}

// After the pad is gone: the window ends itself after read 111.
void EndSoon() {
  if (Session.frame + 1 >= 111) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

void Hook() {
  DrivePad();
  EndSoon();
}

// The session as it stands at the end, as a person would have typed it: frame by frame the
// keys held (the rewind took frames 71 to 80 back, and they were played again).
std::string TypedLog() {
  std::map<std::int64_t, std::vector<int>> held;
  for (std::int64_t f = 1; f <= 91; ++f) {
    std::vector<int>& keys = held[f];
    if (f <= 30) keys = {Left};
    else if (f <= 40) keys = {Right};
    else if (f <= 50) keys = {Left, Up, Shift};
    else if (f == 56 || f == 61) keys = {Space};
    else if (f >= 62 && f <= 70) keys = {Down};
    else if (f >= 71 && f <= 80) keys = {Right};
  }
  KeyRecording recording;
  for (const auto& [frame, keys] : held) {
    std::uint8_t state[KeyStateCount] = {};
    for (const int k : keys) state[k] = 1;
    RecordKeys(recording, frame, state);
  }
  return FormatKeyLog(recording.log);
}

std::string LogLines(const std::string& path) {
  std::ifstream file(path);
  std::string line, lines;
  while (std::getline(file, line))
    if (!line.empty() && line[0] != '#') lines += line + "\n";
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pad_session FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::string pattern = folder + "/slow.xml";
  std::ofstream(pattern) << "<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\"><repeat><times>9999</times>"
                            "<action><fire><direction type=\"absolute\">180</direction><speed>1</speed><bullet/></fire>"
                            "<wait>30</wait></action></repeat></action>\n</bulletml>\n";
  std::ofstream(folder + "/replay.keys") << "1 left down\n";
  ProgramOptions options;
  options.patternPath = pattern;
  options.patternPaths = {pattern};
  options.noAnalysis = true;
  options.keysPath = folder + "/replay.keys";
  options.recordPath = folder + "/played.keys";
  std::string error;
  if (!StartKeySession(options.keysPath, options.recordPath, {pattern}, error)) {
    std::fprintf(stderr, "pad session: %s\n", error.c_str());
    return 1;
  }
  BeforeKeyRead = Hook;
  if (RunBarrageProgram(options) != 0) Fail("the window did not run");
  BeforeKeyRead = nullptr;
  if (!EndKeySession(error)) Fail(error);
  if (TookOverAt != 31) Fail("the pad's Right took the replay over at " + std::to_string(TookOverAt) + ", not 31");
  if (PracticeAtRead91 != 70) Fail("10 frames of the pad's rewind from 80 stood at " + std::to_string(PracticeAtRead91));
  const std::string played = LogLines(options.recordPath);
  const std::string typed = TypedLog();
  if (played != typed) Fail("the pad's log\n" + played + "is not the typed keys' log\n" + typed);
  if (Failures == 0) std::printf("pad session: ok\n");
  return Failures == 0 ? 0 : 1;
}
