// The barrage program: a BulletML pattern file run live in the window (or in whatever
// the platform presents to), reloaded whenever the file is saved.
#pragma once

#include <cstdint>
#include <string>

#include "bulletml/document.h"
#include "player/player.h"
#include "options/options.h"

// Runs options.patternPath, or the library that options.patternPaths name (a folder, or
// several files: Page Down and Page Up flip through it), until Escape or a closed window;
// returns the exit code: 0 after a normal end, -1 when the platform did not come up, 2
// (after one line on stderr, before any window opens) for a library that cannot be listed,
// e.g. a folder without .xml files. A bad or missing pattern file is not fatal: the error
// is shown and the file watched until it loads.
int RunBarrageProgram(const ProgramOptions& options);

// Checks a pattern file without running it: true when it loads; otherwise error is
// "FILE:LINE: what is wrong" (or "FILE: ..." when there is no line).
bool CheckPatternFile(const std::string& path, std::string& error);

// Start-up of the window's barrage for these options (seed, rank, speed scale, the file
// loaded and watched, the library's shelf, the practice session), after the platform and
// the pool are up. For the window, tests and capture.
void StartBarrage(const ProgramOptions& options);

// The barrage alone for these options: the settings and options.patternPath loaded once,
// with no shelf, watch or practice session, for a program that only runs it (the
// analysis's feed). False, with the file's error, when it does not load.
bool StartBarrageRun(const ProgramOptions& options, std::string& error);

// The part of a loop iteration before the present: clear, keys, reload poll, controls,
// the barrage's frame (or the paused picture), text. False, having drawn nothing more
// than the clear, when Escape ends the loop.
bool DrawBarrageFrame();

// The end of a shown frame: the player, its counts, the tightest region after T, and the
// error or the analysis's line.
void FinishShownFrame();

// Plays `frames` frames unseen (the last one drawn when showLast) as the session's next:
// with the replayed log's keys when `replayed`, else with every key up. ] and --from.
void JumpForward(std::int64_t frames, bool replayed, bool showLast);

// Puts the session back to `frame` (not before its start, flip or reload), as it stood when
// that frame was played; what came after is dropped. Backspace and [.
void RewindTo(std::int64_t frame);

// One iteration: DrawBarrageFrame, present, pump. False when the loop ends.
bool RunBarrageFrame();

// One frame of the barrage itself: frame count, top actions when due, the task pass.
void AdvanceBarrage();

// One played frame, as the loop runs it when not paused: the player moves by `input` (and
// `aim` aims at its new centre), then AdvanceBarrage, which tests each bullet against it as
// the bullet moves. A hit bullet is removed and counted in Barrage.player. This is how a
// program other than the window (the analyser, a test) drives the player without keys.
void AdvancePlayedFrame(const PlayerInput& input);

// Ends every bullet and runner and starts the barrage from its first frame, with the
// generator seeded afresh (R).
void RestartBarrage();

// Puts a freshly loaded document in place of the running one and restarts.
void ReplaceBarrage(Document&& document);
