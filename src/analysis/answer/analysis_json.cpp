// The verdict in words and the JSON document.
#include <cmath>
#include <cstdio>

#include "analysis/answer/analysis_answer.h"

namespace {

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

std::string VerdictText(const AnalysisAnswer& answer) {
  const bool exact = answer.method == Method::Exact;
  switch (answer.verdict) {
    case Verdict::Dodgeable:
      return exact ? "dodgeable (proven: the exact method)"
                   : "dodgeable (a way through found by search; bullets aim at the player)";
    case Verdict::Undodgeable:
      return "undodgeable (proven: the exact method)";
    default:
      return "no way found within the budget (not a proof; bullets aim at the player)";
  }
}

namespace {

// A radius in steps of 1/16 px, written in full (3.5, 2.0625).
std::string Pixels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::string ClearanceText(const ClearanceAnswer& clearance) {
  if (!clearance.measured) return "";
  if (clearance.proven) {
    if (clearance.hitbox < 0) return "clearance none (proven: even a hitbox of 0 is hit)";
    if (clearance.atTop) return "clearance at least " + Pixels(clearance.hitbox) + " px (proven)";
    return "clearance " + Pixels(clearance.hitbox) + " px (proven)";
  }
  if (clearance.hitbox < 0) return "clearance unknown";
  return "clearance at least " + Pixels(clearance.hitbox) + " px (the way found)";
}

std::string HoldText(const HoldAnswer& hold) {
  if (!hold.measured) return "";
  if (!hold.proven) {
    if (hold.frames <= 0) return "longest hold unknown";
    return "longest hold at least " + std::to_string(hold.frames) + (hold.frames == 1 ? " frame" : " frames") +
           " (the way found)";
  }
  if (hold.frames <= 0) return "longest hold none (proven)";
  // The top of the range: a longer hold was not asked about.
  const std::string least = hold.frames >= 60 ? "at least " : "";
  return "longest hold " + least + std::to_string(hold.frames) + (hold.frames == 1 ? " frame" : " frames") +
         " (proven)";
}

std::string ClearanceJson(const ClearanceAnswer& clearance) {
  if (!clearance.measured) return "null";
  std::string json = "{\"hitbox\": " + (clearance.hitbox < 0 ? std::string("null") : JsonNumber(clearance.hitbox));
  json += std::string(", \"proven\": ") + (clearance.proven ? "true" : "false");
  json += ", \"closes\": ";
  if (clearance.closesFrame == 0) {
    json += "null";
  } else {
    json += "{\"frame\": " + std::to_string(clearance.closesFrame) + ", \"x\": " + JsonNumber(clearance.closesX) +
            ", \"y\": " + JsonNumber(clearance.closesY) + "}";
  }
  return json + "}";
}

std::string HoldJson(const HoldAnswer& hold) {
  if (!hold.measured) return "null";
  return "{\"frames\": " + std::to_string(hold.frames) + ", \"proven\": " + (hold.proven ? "true" : "false") + "}";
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
  json += std::string("  \"method\": \"") + (exact ? "exact" : "search") + "\",\n";
  json += std::string("  \"proven\": ") + (answer.verdict == Verdict::NotFound ? "false" : exact ? "true" : "false") +
          ",\n";
  json += "  \"answer\": " + JsonQuoted(VerdictText(answer)) + ",\n";
  json += "  \"frames\": " + std::to_string(answer.frames) + ",\n";
  json += "  \"closedFrame\": " + (answer.closedFrame != 0 ? std::to_string(answer.closedFrame) : "null") + ",\n";
  json += "  \"witnessFrames\": " +
          (answer.verdict == Verdict::Dodgeable ? std::to_string(answer.inputs.size()) : std::string("null")) + ",\n";
  json += "  \"aimedFrame\": " + (answer.aimedFrame != 0 ? std::to_string(answer.aimedFrame) : "null") + ",\n";
  json += "  \"clearance\": " + ClearanceJson(answer.clearance) + ",\n";
  json += "  \"hold\": " + HoldJson(answer.hold) + ",\n";
  json += "  \"seconds\": " + JsonNumber(answer.seconds) + ",\n";
  json += "  \"perFrame\": {\n";
  json += "    \"area\": " + (exact ? List(answer.area) : std::string("null")) + ",\n";
  json += "    \"bullets\": " + List(answer.bullets) + "\n";
  json += "  }\n}\n";
  return json;
}
