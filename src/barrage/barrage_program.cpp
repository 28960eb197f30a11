// Start-up, the barrage's frame loop and shutdown; the same steps as the spirals' loop,
// with a pattern file in place of the two emitters.
#include "barrage/barrage_program.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

#include "barrage/barrage_controls.h"
#include "barrage/barrage_library.h"
#include "barrage/barrage_snapshot.h"
#include "barrage/barrage_state.h"
#include "barrage/barrage_tasks.h"
#include "barrage/pattern_watch.h"
#include "beside/beside_keys.h"
#include "beside/beside_state.h"
#include "beside/safe_overlay.h"
#include "bulletml/loader.h"
#include "bullets/bullet.h"
#include "display/frame_rate.h"
#include "keylog/key_session.h"
#include "practice/practice_session.h"
#include "practice/saved_frames.h"
#include "spirals/loop_state.h"
#include "spirals/program.h"
#include "tasks/task_extras.h"

namespace {
// T shows the tightest moment this many frames (one second) before the set closes.
constexpr std::int64_t TightLeadFrames = 60;

// The search budget the program started with (--budget), which the analysis beside play takes.
std::optional<double> StartBudget;
// Good loads of a pattern file so far, and how many the analysis asked was made after.
std::uint64_t PatternLoads = 0;
std::uint64_t AskedLoads = 0;
// The analysis keys as the last loop frame read them.
std::uint8_t PreviousAnalysisKeys[3] = {};
// T marked the last region reachable; shown until play resumes, on the frame T showed only.
bool TightShown = false;
std::int64_t TightFrame = 0;
// The replay W started, for W to stop again.
bool PlayingWay = false;

// Brings up the platform and the pool; false when the platform did not come up.
bool StartUp(const ProgramOptions& options) {
  if (SelectWindowMode(true) != 0) return false;
  // Barrage windows run side by side, so that two versions of a pattern can be compared.
  SelectSingleCopy(false);
  // Titled by its file from the start, so that a window list tells barrage windows apart.
  // Here, not in StartBarrage: the analysis starts barrages too, in a child process that
  // shares the window's display connection and must not write to it.
  SetWindowTitle(BarrageWindowTitle(FirstPatternPath(options.patternPath)).c_str());
  if (StartPlatform() != 0) return false;
  SelectBackBuffer();
  // The entry chose the sheet (options.sheetPath); a missing or broken one only leaves the
  // bullets invisible. A capture says which sheet it uses itself, once.
  const std::string sheet = options.sheetPath.empty() ? "gliv.png" : options.sheetPath;
  if (options.capturePath.empty() && !options.sheetNote.empty()) {
    std::fprintf(stderr, "patternbed: note: %s%s\n", options.sheetNote.c_str(),
                 options.sheetPath.empty() ? "; the bullets will be invisible" : "");
  }
  LoadTiledImage(sheet.c_str(), BulletImageCount, BulletImageCount, 1, SheetTileSize, SheetTileSize, BulletImages);
  CreateTaskPool();
  SpawnFrameRateTask();
  return true;
}

// While paused: the meter runs (rate, border) and every bullet is drawn where it stands,
// as the last pass drew it: with those it culled, drawn once more before they were marked
// (those it ended inside the box, hit or vanished, it did not draw).
void DrawPausedTasks() {
  for (Task* task = ActiveList->next; task != ActiveList; task = task->next) {
    if (task->update == UpdateFrameRate) {
      UpdateFrameRate(task);
    } else if (task->update == UpdateBarrageBullet) {
      DrawBarrageBullet(task);
    } else if (task->update == ReleaseTask) {
      const Mover& m = BarrageBulletOf(task)->mover;
      if (OutsideCullBox(m.x, m.y)) DrawBarrageBullet(task);
    }
  }
}

// A good load replaces the barrage; a failed one keeps what runs and shows why.
void TakeWatchResult(WatchResult result, Document& loaded, const std::string& error) {
  if (result == WatchResult::Loaded) {
    ClearShownError();
    ReplaceBarrage(std::move(loaded));
    PatternLoads += 1;
    // A rewind cannot bring the old document back: the file now holds the new one.
    Practice.floorPending = true;
  } else if (result == WatchResult::Failed) {
    ShowError(error);
  }
}

// One frame's keys played: settings, restart, flip and the status (when shown), then the
// player and the barrage's frame, drawn or not.
void PlayKeys(KeyBits bits, bool shown) {
  KeysOfBits(bits, BarrageKeys);
  const bool wasPaused = Barrage.paused;
  const BarrageRequests requests = RunBarrageControls(BarrageKeys, PreviousBarrageKeys);
  if (requests.restart) RestartBarrage();
  if (requests.flip != 0) {
    Document loaded;
    std::string error;
    const WatchResult result = FlipShelf(requests.flip, loaded, error);
    SetWindowTitle(BarrageWindowTitle(Watch.path).c_str());
    if (result == WatchResult::Loaded) {
      ClearShownError();
      ReplaceBarrage(std::move(loaded));
      PatternLoads += 1;
      Practice.floorPending = true;
    } else if (result == WatchResult::Failed) {
      // The last file's barrage would be taken for this one's: the field stays empty.
      ReplaceBarrage(Document{});
      ShowError(error);
      Practice.floorPending = true;
    }
  }
  Barrage.playedFrames += 1;
  // A paused frame shows the picture of the frame that paused, and says so: capture's
  // frame of that number is the same picture.
  if (!wasPaused || !Barrage.paused || requests.step) {
    Barrage.shownFrame = Barrage.playedFrames;
    Barrage.shownBullets = LiveBulletCount;
    Barrage.shownRefused = Barrage.refusedShots;
  }
  if (shown) DrawBarrageStatus(ShelfPlace(), Barrage.shownFrame, PracticeMode());
  BulletsDrawn = shown;
  MeteredFrame = shown;
  const bool runs = !Barrage.paused || requests.step;
  // The safe region lies under the bullets: drawn before the pass that draws them.
  if (shown) DrawSafeOverlay(runs ? Barrage.frame + 1 : Barrage.frame);
  if (runs) {
    AdvancePlayedFrame(PlayerInputOf(BarrageKeys));
  } else if (shown) {
    DrawPausedTasks();
  }
  BulletsDrawn = true;
  MeteredFrame = true;
  std::copy(std::begin(BarrageKeys), std::end(BarrageKeys), std::begin(PreviousBarrageKeys));
}

// The session's next frame: played, kept and recorded.
void PlayFrame(KeyBits bits, bool shown) {
  PlayKeys(bits, shown);
  NotePlayedFrame(bits);
  RecordPlayedFrame(Practice.frame, BarrageKeys);
}

// The frame the session stands at, shown again without running (rewind, slow motion).
void DrawShownField() {
  DrawBarrageStatus(ShelfPlace(), Barrage.shownFrame, PracticeMode());
  DrawSafeOverlay(Barrage.frame);
  DrawPausedTasks();
}
void DrawShownFrame() {
  DrawShownField();
  FinishShownFrame();
}
// What the window runs now, as the command line's --analyze would be asked it.
ProgramOptions RunningAnalysisOptions() {
  ProgramOptions o;
  o.patternPath = Barrage.document->path;
  o.patternPaths = {o.patternPath};
  o.seed = Barrage.seed;
  o.rank = Barrage.rank;
  o.speedScale = Barrage.speedScale;
  o.hitbox = Barrage.player.radii.hitbox;
  o.bulletRadius = Barrage.player.radii.bullet;
  o.budgetSeconds = StartBudget;
  return o;
}

// The analysis asked for what runs: at once after a load, once the settings stand still
// after a change; none while no pattern has loaded.
void AskForRunningBarrage() {
  if (Barrage.document->nodes.empty()) {
    StopBesideAnalysis();
    return;
  }
  const bool loaded = PatternLoads != AskedLoads;
  AskedLoads = PatternLoads;
  AskBesideAnalysis(RunningAnalysisOptions(), loaded, loaded);
}

// The session from its frame 0 again, replaying `log` (`frames` long) as --keys would from
// the start: what a fresh window with that log plays, frame for frame.
void StartOverReplaying(const std::string& log, std::int64_t frames) {
  std::string error;
  if (!ReplayLogText("the analysis's way", log, "way", frames, error)) return;
  RestartBarrage();
  // Counted since start-up, which this is now: a fresh window's counts.
  Barrage.player.hits = 0;
  Barrage.player.grazes = 0;
  Barrage.playedFrames = 0;
  Barrage.shownFrame = 0;
  Barrage.shownBullets = LiveBulletCount;
  Barrage.shownRefused = Barrage.refusedShots;
  Barrage.paused = false;
  std::fill(std::begin(PreviousBarrageKeys), std::end(PreviousBarrageKeys), 0);
  DropRecordedFrames(0);
  StartPractice(Practice.presenting, SaveBarrageFrame, RestoreBarrageFrame);
}

// W, T and V as they go down. True when the frame was shown already (T jumped, W started).
bool RunAnalysisKeys(const std::uint8_t keys[KeyStateCount]) {
  const AnalysisKeyPresses pressed = ReadAnalysisKeys(keys, PreviousAnalysisKeys);
  if (!Barrage.paused) TightShown = false;
  if (PlayingWay && !Session.replaying && !Session.replayEnded) PlayingWay = false;
  if (!pressed.way && !pressed.tight) return false;
  const ProgramOptions running = RunningAnalysisOptions();
  if (pressed.way) {
    // W again stops the way while it plays; once it has run out, W plays it again.
    if (PlayingWay && Session.replaying) {
      EndReplay();
      PlayingWay = false;
    } else if (WayReady(running)) {
      StartOverReplaying(Beside.answer.wayLog, WayFrames());
      PlayingWay = true;
      TightShown = false;
      DrawShownField();
      return true;
    }
  }
  if (pressed.tight && TightReady(running) && Barrage.frame > Beside.answer.frames) {
    // Past the frames analysed: the field stays as it is, and the line says why.
    NotePastAnalysed();
    return false;
  }
  if (pressed.tight && TightReady(running)) {
    StartOverReplaying(Beside.answer.clearanceLog, 0);
    PlayingWay = false;
    const std::int64_t frame = std::max<std::int64_t>(1, Beside.answer.closesFrame - TightLeadFrames);
    JumpForward(frame, true, true);
    // The player stands where the way put it; from here the keyboard plays.
    EndReplay();
    Barrage.paused = true;
    TightShown = true;
    TightFrame = Barrage.frame;
    return true;
  }
  return false;
}
}  // namespace

bool CheckPatternFile(const std::string& path, std::string& error) {
  Document document;
  return LoadBulletMLFile(path, document, error);
}

void RestartBarrage() {
  ClearBarrageTasks();
  Barrage.random = SeededRandom(Barrage.seed);
  Barrage.emitter = Mover{BarrageEmitterX, BarrageEmitterY, EmitterDirection, 0.0, 0.0, 0.0};
  Barrage.frame = 0;
  Barrage.topsStartFrame = Barrage.document->nodes.empty() ? 0 : 1;
  Barrage.runningTops = 0;
  Barrage.refusedShots = 0;
  Barrage.targetRead = false;
  Barrage.dependence = PlayerDependence{};
  RestartPlayer(Barrage.player);
  Barrage.targetX = Barrage.player.x;
  Barrage.targetY = Barrage.player.y;
}

void ReplaceBarrage(Document&& document) {
  // The old bullets' runners point into the old document: they end before it does.
  ClearBarrageTasks();
  Barrage.document = std::make_shared<const Document>(std::move(document));
  RestartBarrage();
}

namespace {
// The running record for these options, with nothing loaded yet.
void ResetBarrageFor(const ProgramOptions& options) {
  ResetBarrageState();
  StartBudget = options.budgetSeconds;
  PatternLoads = 0;
  AskedLoads = 0;
  TightShown = false;
  PlayingWay = false;
  std::fill(std::begin(PreviousAnalysisKeys), std::end(PreviousAnalysisKeys), 0);
  Barrage.seed = options.seed.value_or(DefaultSeed);
  Barrage.rank = options.rank.value_or(DefaultRank);
  Barrage.speedScale = options.speedScale.value_or(DefaultSpeedScale);
  Barrage.player.radii = RadiiOr(options.hitbox, options.bulletRadius);
  Barrage.random = SeededRandom(Barrage.seed);
}
}  // namespace

bool StartBarrageRun(const ProgramOptions& options, std::string& error) {
  ResetBarrageFor(options);
  Document loaded;
  if (!LoadBulletMLFile(options.patternPath, loaded, error)) return false;
  ReplaceBarrage(std::move(loaded));
  return true;
}

void StartBarrage(const ProgramOptions& options) {
  ResetBarrageFor(options);
  std::string error;
  // A library that cannot be listed was refused before the window opened.
  if (!OpenShelf(options.patternPaths, error)) ShowError(error);
  StartWatching(FirstPatternPath(options.patternPath));
  Document loaded;
  TakeWatchResult(LoadWatchedPattern(loaded, error), loaded, error);
  StartPractice(options.capturePath.empty(), SaveBarrageFrame, RestoreBarrageFrame);
}

void AdvanceBarrage() {
  Barrage.frame += 1;
  PrepareBarrageWorld();
  if (Barrage.topsStartFrame != 0 && Barrage.frame == Barrage.topsStartFrame) StartTopRunners();
  RunTasksToNewTail();
  if (BarrageWorld.targetRead) Barrage.targetRead = true;
}

void AdvancePlayedFrame(const PlayerInput& input) {
  StepPlayer(Barrage.player, input);
  Barrage.targetX = Barrage.player.x;
  Barrage.targetY = Barrage.player.y;
  AdvanceBarrage();
}

namespace {
const PracticeLoop BarrageLoop{RewindTo, DrawShownFrame, PlayFrame};
}  // namespace

bool DrawBarrageFrame() {
  // 1. A fresh black back buffer. The analysis beside play is asked about what runs now
  //    (a load or a setting changed since the last frame), and read.
  if (ClearScreen() != 0) return false;
  AskForRunningBarrage();
  StepBesideAnalysis();
  // 2. The keyboard (or a replayed log); Escape ends the loop before this frame runs or draws anything.
  std::uint8_t keys[KeyStateCount];
  bool keyboardMoves = false;
  if (ReadPlayKeys(keys, keyboardMoves) != 0) return false;
  if (keys[KeyEscape] != 0) return false;
  // 2b. W plays the analysis's way through, T jumps to its tightest moment, V shows the
  //     safe region.
  if (RunAnalysisKeys(keys)) {
    FinishShownFrame();
    return true;
  }
  // 3. Rewinding, jumping back or slow motion's held frames show a frame already played.
  const PracticeRequests practice = RunPracticeKeys(keys);
  if (ShowPlayedFrame(BarrageLoop, practice, keyboardMoves)) return true;
  // 4. A saved pattern file replaces the barrage.
  {
    Document loaded;
    std::string error;
    TakeWatchResult(PollWatchedPattern(loaded, error), loaded, error);
  }
  // 5. The keys tune the settings, restart, pause or step; the text is drawn. The player
  //    moves, then the barrage's frame: the meter, the emitter's runners, then every bullet,
  //    oldest first, each tested against the player as it moves. Paused, the player stands
  //    too. ] plays 5 s on unseen and shows the last of them.
  PlayOrJumpForward(BarrageLoop, practice, keys, keyboardMoves);
  // 6. The player over the bullets, with this frame's counts; an error (or the analysis's
  //    line) stays readable over the bullets.
  FinishShownFrame();
  return true;
}

void FinishShownFrame() {
  DrawPlayer(Barrage.player);
  DrawPlayerStatus(Barrage.player, HudColor);
  DrawReplayStatus(HudColor);
  // A step or a jump while paused leaves T's frame: its mark would stand on another.
  if (TightShown && Barrage.frame == TightFrame) DrawTightRegion(Barrage.player.x, Barrage.player.y);
  DrawBarrageError();
}

void JumpForward(std::int64_t frames, bool replayed, bool showLast) {
  PlayFrames(PlayFrame, frames, replayed, showLast);
}

void RewindTo(std::int64_t frame) {
  RewindPractice(
      frame, [](KeyBits previous) { KeysOfBits(previous, PreviousBarrageKeys); },
      [](KeyBits bits) { PlayKeys(bits, false); });
}

bool RunBarrageFrame() {
  if (!DrawBarrageFrame()) return false;
  // 7. Show the frame; this is the loop's only pacing.
  PresentFrame();
  // 8. Window messages; a closed window ends the loop.
  return PumpMessages() == 0;
}

int RunBarrageProgram(const ProgramOptions& options) {
  ResetProgramState();
  std::string error;
  if (!OpenShelf(options.patternPaths, error)) {
    std::fprintf(stderr, "patternbed: %s\n", error.c_str());
    return UsageExitCode;
  }
  if (!StartUp(options)) return -1;
  StartBarrage(options);
  // A capture runs the analysis only to draw its overlay, and waits for each answer.
  const bool capture = !options.capturePath.empty();
  Beside.enabled = !options.noAnalysis && (!capture || options.overlay);
  Beside.waits = capture;
  Beside.overlay = options.overlay;
  Beside.atClearance = options.overlayClearance;
  // A capture's --frames is the frame it writes; a window's is the analysis's span.
  Beside.span = capture ? 0 : options.lastFrame;
  if (PumpMessages() == 0 && PlayUpTo(PlayFrame, options.fromFrame)) {
    while (RunBarrageFrame()) {
    }
  }
  // Quitting ends the analysis too: no child is left running or unreaped.
  StopBesideAnalysis();
  StopPlatform();
  return 0;
}
