// What an analysis found, whichever way it was found: the record the summary line, the
// JSON file, the report picture and the witness are all written from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/contact.h"
#include "player/player.h"

// The process exit code of each verdict.
constexpr int AnalysisDodgeable = 0;
constexpr int AnalysisUndodgeable = 1;
constexpr int AnalysisNotFound = 3;

enum class Verdict {
  Dodgeable,    // a way through is in hand
  Undodgeable,  // proven: from closedFrame on no sequence of moves survives
  NotFound      // the search found no way within its budget; no proof either way
};

enum class Method {
  Exact,  // the reachable set, frame by frame: a proof either way
  Search  // bullets aim at the player: a search through the real barrage
};

// How fat the player could be and still get through, at the given bullet radius.
struct ClearanceAnswer {
  bool measured = false;     // false: not asked for, or the verdict alone was wanted
  double hitbox = -1.0;      // the largest hitbox radius, a multiple of 1/16 px; -1 for none
  bool atTop = false;        // still dodgeable at the top of the range (100 px): "at least 100"
  bool proven = false;       // the exact method's bisection, or bounds that meet; false: a bracket
  // The largest hitbox that can get through, proven: the exact clearance of the bullets that
  // do not depend on the player, which every way through the whole barrage also survives.
  // Equal to `hitbox` when proven; -1 when no upper bound is known.
  double atMost = -1.0;
  // One step above the clearance: the frame the set closes and the last region reachable
  // (its centre and bounding box); closesFrame 0 when there is none to show.
  std::int64_t closesFrame = 0;
  double closesX = 0.0;
  double closesY = 0.0;
  int regionLeft = 0, regionTop = 0, regionRight = 0, regionBottom = 0;
};

// How long a player may keep each input and still get through, at the given radii.
struct HoldAnswer {
  bool measured = false;
  int frames = 0;       // the longest minimum hold, 1 to 60; 0 when not even 1 gets through
  bool proven = false;  // the exact method's bisection, or bounds that meet; false: a bracket
  // The longest hold that can get through, proven as the clearance's is; equal to `frames`
  // when proven; -1 when no upper bound is known.
  int atMost = -1;
};

struct AnalysisAnswer {
  Verdict verdict = Verdict::NotFound;
  Method method = Method::Exact;
  std::int64_t frames = 0;       // frames asked about
  std::int64_t closedFrame = 0;  // Undodgeable: the first frame with no position left
  std::int64_t aimedFrame = 0;   // the first frame a shot aimed at the player; 0 for none
  // Undodgeable although bullets aim: the exact method over the bullets that do not depend
  // on the player closed the field in closedFrame, which every way through would survive.
  bool closedByFixed = false;
  std::int64_t searchedFrames = 0;  // Search: the furthest frame a way reached without a hit
  std::vector<PlayerInput> inputs;  // the way through, frame 1 first
  std::vector<PlayerStep> path;     // where it is, frame 0 (the start) first, as (x, y)
  // Per frame from frame 1: the positions reachable (the exact method only) and the bullets.
  std::vector<std::int64_t> area;
  std::vector<std::int32_t> bullets;
  std::vector<std::int32_t> heat;    // per position of the box, row by row; empty unless asked
  std::vector<std::uint8_t> region;  // per position: 1 in the last region reachable; empty for none
  ClearanceAnswer clearance;
  HoldAnswer hold;
  // The way through at the clearance radius, when asked for and there is one.
  bool clearanceWay = false;
  std::vector<PlayerInput> clearanceInputs;
  // A way through whose every input but the last lasts at least the hold's lower bound, when
  // asked for and there is one.
  bool holdWay = false;
  std::vector<PlayerInput> holdInputs;
  double seconds = 0.0;
};

// The bounds as every output shows them. A measure is exact when proven, or when the way
// found reaches the proven upper bound. The upper bound is -1 when none is known; it is the
// value itself when exact, and -1 for "at least 100", "at least 60" and a clearance of none.
bool ClearanceExact(const ClearanceAnswer& clearance);
double ClearanceUpper(const ClearanceAnswer& clearance);
bool HoldExact(const HoldAnswer& hold);
int HoldUpper(const HoldAnswer& hold);

// Undodgeable because the bullets that do not aim closed the field, whatever the method.
bool ClosedByFixed(const AnalysisAnswer& answer);
// "exact" or "search", as the line, the JSON and the table name the method: a field closed
// by the fixed bullets of a barrage that aims is "search".
const char* MethodName(const AnalysisAnswer& answer);
// Whether the verdict is a proof: the exact method's, or a field the bullets that do not aim closed.
bool AnswerProven(const AnalysisAnswer& answer);

// The verdict in words, e.g. "dodgeable (proven: the exact method)".
std::string VerdictText(const AnalysisAnswer& answer);

// The frames an answer covers, frames 1 to `frames`, as the summary line and the report's
// title head it: "frames 1–3,600 (60.0 s)" (UTF-8, 60 frames a second).
std::string SpanText(std::int64_t frames);
// The same in seconds alone for the window's line: "60 s", "5.4 s".
std::string ShortSpanText(std::int64_t frames);

// The measures in words for the summary line, e.g. "clearance 3.5 px (proven)",
// "clearance 9.5 to 16.25 px" and "longest hold at most 25 frames".
std::string ClearanceText(const ClearanceAnswer& clearance);
std::string HoldText(const HoldAnswer& hold);

// The "clearance" and "hold" values of the JSON, e.g. {"hitbox": 16, "atMost": 16, "proven": true,
// "closes": {"frame": 160, "x": 320, "y": 200}}; "atMost" is null when no upper bound is known.
std::string ClearanceJson(const ClearanceAnswer& clearance);
std::string HoldJson(const HoldAnswer& hold);

// The "verdict" value of the JSON: "dodgeable", "undodgeable" or "not-found".
const char* VerdictJsonName(Verdict verdict);

// A JSON string with its quotes, and a number (null for one that is not finite).
std::string JsonQuoted(const std::string& text);
std::string JsonNumber(double value);

// The JSON document --json writes; `pattern` and the settings head it.
std::string AnalysisJson(const AnalysisAnswer& answer, const std::string& pattern, std::uint32_t seed, double rank,
                         double speedScale, const ContactRadii& radii);

// The answer in a few words for the window's line, code page 932, headed by the seconds it
// covers, e.g. "60 s: dodgeable ・ clearance 16.6 px ・ hold ≧ 60 frames", "60 s: undodgeable
// at frame 337", "60 s: no way found".
std::string ShortAnswerText(const AnalysisAnswer& answer);
