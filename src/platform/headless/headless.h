// The scripted platform that tests link instead of SDL: same frame and drawing, keys from
// a script, a clock the test moves, window events (close, focus) on cue, and a log of
// the frame-level operations in the order the program called them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

enum class HeadlessOp { SelectWindowMode, Start, SelectBackBuffer, Pump, Clear, ReadKeys, Present, Stop };

struct HeadlessPlatform {
  // Set by the test before the run.
  int windowModeResult = 0;
  int startResult = 0;
  // Fills the keys for the n-th key read (counting from 0); all keys up when unset.
  std::function<void(int read, std::uint8_t* keys)> keyScript;
  // The pump reports the window closed once this many frames have been presented (-1: never).
  int closeAfterPresents = -1;
  // The pump called after this many presents finds the window inactive (-1: never) and
  // waits there for inactivePolls 1 ms steps before it is active again.
  int inactiveAfterPresents = -1;
  int inactivePolls = 0;
  // Milliseconds the clock moves on at each present.
  std::int32_t clockStepPerPresent = 0;
  // Long runs turn the log off so that the platform itself allocates nothing per frame.
  bool recordLog = true;
  // Called at each present, with the frame still in FramePixels.
  std::function<void(int present)> onPresent;

  // Read by the test after the run.
  std::vector<HeadlessOp> log;
  std::int32_t clock = 0;
  int presents = 0;
  int keyReads = 0;
  int polledWhileInactive = 0;
  bool started = false;
  bool windowed = false;
  bool singleCopy = true;  // what SelectSingleCopy recorded
  int scale = 1;           // what SelectWindowScale recorded; the frame is drawn at 1 all the same
  std::string title = "DxLib";  // the window's title, as SetWindowTitle last set it (kept after the stop)
  std::string startTitle;        // the title when StartPlatform opened the window
  int titleChanges = 0;          // SetWindowTitle calls that changed it
};

extern HeadlessPlatform Headless;

// A fresh platform for the next test: default settings, empty log, black frame, clock 0.
void ResetHeadless();
