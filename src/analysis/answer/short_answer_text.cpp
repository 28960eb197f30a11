// The answer shortened for the window: the seconds it covers, the verdict, then each measure
// known, to 0.1 px.
#include <cstdio>
#include <string>

#include "analysis/answer/analysis_answer.h"

namespace {
// Code page 932: the middle dot between the parts, and the signs for "at least" and "at most".
constexpr const char* Separator = " \x81\x45 ";
constexpr const char* AtLeast = "\x81\x86 ";
constexpr const char* AtMost = "\x81\x85 ";
// The top of the hold's range, where a hold is a lower bound only.
constexpr int HoldTop = 60;

std::string Tenths(double pixels) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", pixels);
  // A whole number of pixels without its ".0", as the command line writes it.
  const std::string written = text;
  return written.size() > 2 && written.compare(written.size() - 2, 2, ".0") == 0 ? written.substr(0, written.size() - 2)
                                                                                : written;
}

std::string ShortClearance(const ClearanceAnswer& c) {
  if (!c.measured) return "";
  if (ClearanceExact(c)) {
    if (c.hitbox < 0) return "clearance none";
    if (c.atTop) return "clearance " + std::string(AtLeast) + Tenths(c.hitbox) + " px";
    return "clearance " + Tenths(c.hitbox) + " px";
  }
  const double upper = ClearanceUpper(c);
  if (c.hitbox >= 0 && upper >= 0) return "clearance " + Tenths(c.hitbox) + "-" + Tenths(upper) + " px";
  if (upper >= 0) return "clearance " + std::string(AtMost) + Tenths(upper) + " px";
  if (c.hitbox >= 0) return "clearance " + std::string(AtLeast) + Tenths(c.hitbox) + " px";
  return "";
}

std::string FramesOf(int frames) { return std::to_string(frames) + (frames == 1 ? " frame" : " frames"); }

std::string ShortHold(const HoldAnswer& h) {
  if (!h.measured) return "";
  if (HoldExact(h)) {
    if (h.frames <= 0) return "hold none";
    return "hold " + std::string(h.frames >= HoldTop ? AtLeast : "") + FramesOf(h.frames);
  }
  const int upper = HoldUpper(h);
  if (h.frames > 0 && upper >= 0) return "hold " + std::to_string(h.frames) + "-" + FramesOf(upper);
  if (upper >= 0) return "hold " + std::string(AtMost) + FramesOf(upper);
  if (h.frames > 0) return "hold " + std::string(AtLeast) + FramesOf(h.frames);
  return "";
}
}  // namespace

std::string ShortAnswerText(const AnalysisAnswer& answer) {
  const std::string span = ShortSpanText(answer.frames) + ": ";
  if (answer.verdict == Verdict::Undodgeable) return span + "undodgeable at frame " + std::to_string(answer.closedFrame);
  std::string text = span + (answer.verdict == Verdict::Dodgeable ? "dodgeable" : "no way found");
  for (const std::string& part : {ShortClearance(answer.clearance), ShortHold(answer.hold)})
    if (!part.empty()) text += Separator + part;
  return text;
}
