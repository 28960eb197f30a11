// Per-character cell masks: control bytes and spaces blank, undecodable or missing
// characters a hollow box, the rest the font's glyph; cached by code page 932 code.
#include "platform/text/glyphs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {
constexpr int CacheSlots = 1024;                // a power of two, for the hash below
constexpr int CacheLimit = CacheSlots * 3 / 4;  // emptied when this full, keeping probes short

struct CacheSlot {
  bool used = false;
  std::uint16_t code = 0;
  CellMask mask{};
};

enum class FontState { NotTried, Open, Missing };

FontState Font = FontState::NotTried;
std::optional<std::vector<std::string>> Families;  // unset: DefaultFontFamilies, then any font
std::vector<CacheSlot> Cache;
int CacheCount = 0;
int Renders = 0;

bool EnsureFont() {
  if (Font == FontState::NotTried) {
    bool opened = false;
    if (Families) {
      std::vector<const char*> names;
      for (const std::string& family : *Families) names.push_back(family.c_str());
      opened = OpenTextFont(names, FontFallback::None);
    } else {
      opened = OpenTextFont(DefaultFontFamilies, FontFallback::AnyInstalled);
    }
    Font = opened ? FontState::Open : FontState::Missing;
  }
  return Font == FontState::Open;
}

CellMask RenderCharacter(const Cp932Char& character) {
  CellMask mask{};
  if (character.loneLead) return ReplacementMask(character.cellWidth);
  // Control bytes (a newline among them) and the space take a cell and draw nothing.
  if (character.code <= 0x20 || character.code == 0x7F) return mask;
  const char32_t codePoint = DecodeCp932(character.code);
  if (codePoint == NoCodePoint || !RenderGlyph(codePoint, character.cellWidth, mask))
    return ReplacementMask(character.cellWidth);
  return mask;
}

std::uint32_t SlotOf(std::uint16_t code) { return (code * 2654435761u) >> 22; }
static_assert(1u << (32 - 22) == CacheSlots);
}  // namespace

CellMask ReplacementMask(int cellWidth) {
  CellMask mask{};
  const int right = cellWidth - 2;
  std::uint16_t full = 0;
  for (int column = 1; column <= right; ++column) full = static_cast<std::uint16_t>(full | (0x8000u >> column));
  const auto edges = static_cast<std::uint16_t>((0x8000u >> 1) | (0x8000u >> right));
  for (int row = 1; row <= CellHeight - 2; ++row) mask.rows[row] = edges;
  mask.rows[1] = full;
  mask.rows[CellHeight - 2] = full;
  return mask;
}

const CellMask* GlyphFor(const Cp932Char& character) {
  if (!EnsureFont()) return nullptr;
  if (Cache.empty()) Cache.resize(CacheSlots);

  std::uint32_t slot = SlotOf(character.code);
  while (Cache[slot].used) {
    if (Cache[slot].code == character.code) return &Cache[slot].mask;
    slot = (slot + 1) % CacheSlots;
  }
  if (CacheCount >= CacheLimit) {
    // Only text with hundreds of distinct characters gets here; starting over keeps it simple.
    Cache.assign(CacheSlots, CacheSlot{});
    CacheCount = 0;
    slot = SlotOf(character.code);
  }
  Cache[slot] = CacheSlot{true, character.code, RenderCharacter(character)};
  CacheCount += 1;
  Renders += 1;
  return &Cache[slot].mask;
}

void ResetTextGlyphs(std::span<const char* const> families) {
  ResetTextGlyphs();
  Families.emplace(families.begin(), families.end());
}

void ResetTextGlyphs() {
  CloseTextFont();
  CloseCp932Decoder();
  Families.reset();
  Font = FontState::NotTried;
  Cache.clear();
  Cache.shrink_to_fit();
  CacheCount = 0;
  Renders = 0;
}

int GlyphRenderCount() { return Renders; }
