// The verdict in words and the JSON document.
#include <cmath>
#include <cstdio>

#include "analysis/answer/analysis_answer.h"

namespace {

// Numbers joined by commas without spaces: 1, 2, 3 gives "[1,2,3]", and an empty vector gives
// "[]", which is still valid JSON.
template <typename T>
std::string List(const std::vector<T>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    out += std::to_string(values[i]);
  }
  return out + "]";
}

}  // namespace

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, the bytes of a multi-byte character are negative and would pass the
    // test below 0x20; the cast prevents that.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The flag counts only together with the undodgeable verdict; with another verdict it is ignored.
bool ClosedByFixed(const AnalysisAnswer& answer) {
  return answer.closedByFixed && answer.verdict == Verdict::Undodgeable;
}

const char* MethodName(const AnalysisAnswer& answer) {
  // A field closed by the fixed bullets is answered by the exact method over them, but the
  // barrage aims: the method that answers for the barrage is the search's.
  return answer.method == Method::Exact && !ClosedByFixed(answer) ? "exact" : "search";
}

// A way found by search is reported as not proven, because this tells how the verdict was reached
// and not whether a way is in hand.
bool AnswerProven(const AnalysisAnswer& answer) {
  return answer.verdict != Verdict::NotFound && (answer.method == Method::Exact || ClosedByFixed(answer));
}

std::string VerdictText(const AnalysisAnswer& answer) {
  const bool exact = answer.method == Method::Exact;
  switch (answer.verdict) {
    case Verdict::Dodgeable:
      return exact ? "dodgeable (proven: the exact method)"
                   : "dodgeable (a way through found by search; bullets aim at the player)";
    case Verdict::Undodgeable:
      if (ClosedByFixed(answer)) {
        return "undodgeable (proven: the bullets that do not aim close the field by frame " +
               std::to_string(answer.closedFrame) + ")";
      }
      return "undodgeable (proven: the exact method)";
    default:
      return "no way found within the budget (not a proof; bullets aim at the player)";
  }
}

namespace {

// A count with a comma between each three digits, as the summary line writes frames.
std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so an insertion never shifts the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567. The test for the minus sign keeps -123456 from becoming
  // -,123,456.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0 && digits[static_cast<std::size_t>(at) - 1] != '-'; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

}  // namespace

// The seconds are rounded to a tenth, so a single frame shows as 0.0 s.
std::string SpanText(std::int64_t frames) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(frames) / 60.0);
  return "frames 1\u2013" + Grouped(frames) + " (" + seconds + " s)";
}

// 324 frames give "5.4 s" and 3600 give "60 s". Rounding comes before the ".0" is dropped, so 3599
// frames also read "60 s".
std::string ShortSpanText(std::int64_t frames) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(frames) / 60.0);
  std::string written = seconds;
  // Whole seconds without their ".0", as the line writes pixels.
  if (written.size() > 2 && written.compare(written.size() - 2, 2, ".0") == 0) written.resize(written.size() - 2);
  return written + " s";
}

namespace {

// A radius in steps of 1/16 px, written in full (3.5, 2.0625).
std::string Pixels(double value) {
  // %g drops trailing zeros and keeps six significant digits, just enough for each sixteenth below
  // 100, such as 99.9375.
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// The top of the hold's range: a longer hold is not asked about, so 60 is a lower bound only.
constexpr int HoldTop = 60;

// Comparing doubles for equality works here because multiples of 1/16 are exact in binary. The
// tests against 0 stop two unknown bounds of -1 from counting as bounds that meet.
bool ClearanceExact(const ClearanceAnswer& clearance) {
  return clearance.proven || (clearance.hitbox >= 0 && clearance.atMost >= 0 && clearance.hitbox == clearance.atMost);
}

// A proven value is its own upper bound, except at the top of the range, where the real one may
// lie higher, and for none, where there is no value to give. An upper bound of 0 is a real bound,
// so only negative values mean unknown.
double ClearanceUpper(const ClearanceAnswer& clearance) {
  if (clearance.proven) return clearance.atTop || clearance.hitbox < 0 ? -1.0 : clearance.hitbox;
  return clearance.atMost >= 0 ? clearance.atMost : -1.0;
}

bool HoldExact(const HoldAnswer& hold) { return hold.proven || (hold.atMost >= 0 && hold.frames == hold.atMost); }

// A proven hold of 25 has 25 as its upper bound, while a proven 60 has none, as the range ends
// there.
int HoldUpper(const HoldAnswer& hold) {
  if (hold.proven) return hold.frames >= HoldTop ? -1 : hold.frames;
  return hold.atMost >= 0 ? hold.atMost : -1;
}

std::string ClearanceText(const ClearanceAnswer& clearance) {
  if (!clearance.measured) return "";
  if (ClearanceExact(clearance)) {
    // A negative hitbox means none only in this exact branch. Further down the same -1 means that
    // no way has been found yet.
    if (clearance.hitbox < 0) return "clearance none (proven: even a hitbox of 0 is hit)";
    if (clearance.atTop) return "clearance at least " + Pixels(clearance.hitbox) + " px (proven)";
    return "clearance " + Pixels(clearance.hitbox) + " px (proven)";
  }
  const double upper = ClearanceUpper(clearance);
  // What is left is a bracket: both bounds give "clearance 9.5 to 16.25 px", one bound gives "at
  // most" or "at least", and neither gives "unknown".
  if (clearance.hitbox >= 0 && upper >= 0)
    return "clearance " + Pixels(clearance.hitbox) + " to " + Pixels(upper) + " px";
  if (upper >= 0) return "clearance at most " + Pixels(upper) + " px";
  if (clearance.hitbox < 0) return "clearance unknown";
  return "clearance at least " + Pixels(clearance.hitbox) + " px (the way found)";
}

namespace {

std::string Frames(int frames) { return std::to_string(frames) + (frames == 1 ? " frame" : " frames"); }

}  // namespace

// Follows the same cases as ClearanceText, with 0 frames in the place of the negative hitbox: none
// when exact, not yet found otherwise.
std::string HoldText(const HoldAnswer& hold) {
  if (!hold.measured) return "";
  if (HoldExact(hold)) {
    if (hold.frames <= 0) return "longest hold none (proven)";
    const std::string least = hold.frames >= HoldTop ? "at least " : "";
    return "longest hold " + least + Frames(hold.frames) + " (proven)";
  }
  const int upper = HoldUpper(hold);
  // Only the upper figure carries the unit: 5 and 25 give "longest hold 5 to 25 frames".
  if (hold.frames > 0 && upper >= 0) return "longest hold " + std::to_string(hold.frames) + " to " + Frames(upper);
  if (upper >= 0) return "longest hold at most " + Frames(upper);
  if (hold.frames <= 0) return "longest hold unknown";
  return "longest hold at least " + Frames(hold.frames) + " (the way found)";
}

// An unmeasured clearance is null as a whole; a measured one is an object in which single unknown
// values are null. A reader has to allow for both.
std::string ClearanceJson(const ClearanceAnswer& clearance) {
  if (!clearance.measured) return "null";
  const double upper = ClearanceUpper(clearance);
  std::string json = "{\"hitbox\": " + (clearance.hitbox < 0 ? std::string("null") : JsonNumber(clearance.hitbox));
  json += ", \"atMost\": " + (upper < 0 ? std::string("null") : JsonNumber(upper));
  // Bounds that meet count as proven too: a hitbox of 16 with atMost 16 writes true even if the
  // proven field is false.
  json += std::string(", \"proven\": ") + (ClearanceExact(clearance) ? "true" : "false");
  json += ", \"closes\": ";
  if (clearance.closesFrame == 0) {
    json += "null";
  } else {
    json += "{\"frame\": " + std::to_string(clearance.closesFrame) + ", \"x\": " + JsonNumber(clearance.closesX) +
            ", \"y\": " + JsonNumber(clearance.closesY) + "}";
  }
  return json + "}";
}

// Unlike the hitbox, frames is never null: a 0 means none when "proven" is true and not found when
// it is false.
std::string HoldJson(const HoldAnswer& hold) {
  if (!hold.measured) return "null";
  const int upper = HoldUpper(hold);
  return "{\"frames\": " + std::to_string(hold.frames) +
         ", \"atMost\": " + (upper < 0 ? std::string("null") : std::to_string(upper)) +
         ", \"proven\": " + (HoldExact(hold) ? "true" : "false") + "}";
}

const char* VerdictJsonName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Dodgeable:
      return "dodgeable";
    case Verdict::Undodgeable:
      return "undodgeable";
    default:
      return "not-found";
  }
}

// Written by hand, so each line carries its own comma and the last member of an object has none;
// keep that when adding a key. Text that comes from outside goes through JsonQuoted.
std::string AnalysisJson(const AnalysisAnswer& answer, const std::string& pattern, std::uint32_t seed, double rank,
                         double speedScale, const ContactRadii& radii) {
  const char* verdict = VerdictJsonName(answer.verdict);
  const bool exact = answer.method == Method::Exact;
  std::string json = "{\n";
  json += "  \"pattern\": " + (pattern.empty() ? std::string("null") : JsonQuoted(pattern)) + ",\n";
  json += "  \"seed\": " + std::to_string(seed) + ", \"rank\": " + JsonNumber(rank) +
          ", \"speedScale\": " + JsonNumber(speedScale) + ",\n";
  json += "  \"hitbox\": " + JsonNumber(radii.hitbox) + ", \"bulletRadius\": " + JsonNumber(radii.bullet) + ",\n";
  json += std::string("  \"verdict\": \"") + verdict + "\",\n";
  json += std::string("  \"method\": \"") + MethodName(answer) + "\",\n";
  json += std::string("  \"proven\": ") + (AnswerProven(answer) ? "true" : "false") + ",\n";
  json += "  \"answer\": " + JsonQuoted(VerdictText(answer)) + ",\n";
  json += "  \"frames\": " + std::to_string(answer.frames) + ",\n";
  // Frames count from 1, so 0 stands for no such frame and is written as null; aimedFrame below
  // follows the same rule.
  json += "  \"closedFrame\": " + (answer.closedFrame != 0 ? std::to_string(answer.closedFrame) : "null") + ",\n";
  json += std::string("  \"closedByFixed\": ") + (ClosedByFixed(answer) ? "true" : "false") + ",\n";
  json += "  \"witnessFrames\": " +
          (answer.verdict == Verdict::Dodgeable ? std::to_string(answer.inputs.size()) : std::string("null")) + ",\n";
  json += "  \"aimedFrame\": " + (answer.aimedFrame != 0 ? std::to_string(answer.aimedFrame) : "null") + ",\n";
  json += "  \"clearance\": " + ClearanceJson(answer.clearance) + ",\n";
  json += "  \"hold\": " + HoldJson(answer.hold) + ",\n";
  json += "  \"seconds\": " + JsonNumber(answer.seconds) + ",\n";
  json += "  \"perFrame\": {\n";
  // Depends on the stored method and not on MethodName. A field closed by the fixed bullets can
  // thus be named "search" and still list its areas, if the exact method answered it.
  json += "    \"area\": " + (exact ? List(answer.area) : std::string("null")) + ",\n";
  json += "    \"bullets\": " + List(answer.bullets) + "\n";
  json += "  }\n}\n";
  return json;
}
