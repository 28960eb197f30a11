// Font lookup (fontconfig) and crisp glyph rendering (FreeType, 1-bit) into cell masks.
#include "platform/text/font_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>

namespace {
// The Windows Japanese fixed-pitch font where it is installed, then the ones the install script provides.
constexpr const char* FontFamilies[] = {"ＭＳ ゴシック", "MS Gothic", "IPAGothic", "Unifont-JP"};
constexpr int PixelSize = 16;

FT_Library Library = nullptr;
FT_Face Face = nullptr;
std::string Family;
int BaselineRow = 0;  // cell row of the baseline, counted from the cell's top

bool HasFamily(FcPattern* match, const char* family) {
  FcChar8* name = nullptr;
  for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
    if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
  }
  return false;
}

// fontconfig always answers with some font, so a match counts only when it carries the
// family that was asked for; the file and face index of that match go to `file`, `index`.
bool FindFamily(FcConfig* config, const char* family, std::string& file, int& index) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, PixelSize);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;

  bool found = false;
  FcChar8* path = nullptr;
  if (HasFamily(match, family) && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    file = reinterpret_cast<const char*>(path);
    found = true;
  }
  FcPatternDestroy(match);
  return found;
}

// Places the baseline so that the font's ascender and descender share the 16-pixel cell.
int BaselineFor(FT_Face face) {
  double ascender = 0;
  double descender = 0;
  if (FT_IS_SCALABLE(face)) {
    ascender = face->ascender;
    descender = face->descender;
  } else {
    ascender = static_cast<double>(face->size->metrics.ascender);
    descender = static_cast<double>(face->size->metrics.descender);
  }
  if (ascender <= 0 || ascender - descender <= 0) return CellHeight - 2;
  return static_cast<int>(std::lround(CellHeight * ascender / (ascender - descender)));
}

bool OpenFace(const std::string& file, int index) {
  FT_Face face = nullptr;
  if (FT_New_Face(Library, file.c_str(), index, &face) != 0) return false;
  if (FT_Set_Pixel_Sizes(face, 0, PixelSize) != 0) {
    FT_Done_Face(face);
    return false;
  }
  Face = face;
  BaselineRow = BaselineFor(face);
  return true;
}

// The printable ASCII characters: a font without all of them cannot show the numbers.
bool HasAscii(FcPattern* font) {
  FcCharSet* characters = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) return false;
  for (FcChar32 c = 0x21; c < 0x7F; ++c) {
    if (!FcCharSetHasChar(characters, c)) return false;
  }
  return true;
}

bool HasJapanese(FcPattern* font) {
  FcLangSet* languages = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
         FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// Whether "i" and "M" advance equally at 16 pixels.
bool HasEvenAdvances(const char* file, int index) {
  FT_Face face = nullptr;
  if (FT_New_Face(Library, file, index, &face) != 0) return false;
  FT_Pos advances[2] = {-1, -2};
  if (FT_Set_Pixel_Sizes(face, 0, PixelSize) == 0) {
    for (int n = 0; n < 2; ++n) {
      if (FT_Load_Char(face, n == 0 ? 'i' : 'M', FT_LOAD_DEFAULT) == 0) advances[n] = face->glyph->advance.x;
    }
  }
  FT_Done_Face(face);
  return advances[0] == advances[1];
}

// Monospace, dual-width or character-cell fonts. CJK monospace fonts often carry no
// spacing in fontconfig, so a Japanese font is also measured (only those: they are few).
bool IsFixedPitch(FcPattern* font, const char* file, int index) {
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL) return true;
  return HasJapanese(font) && HasEvenAdvances(file, index);
}

// fontconfig's installed fonts, best first for a monospace Japanese font at 16 pixels; the
// first one that `accept` takes and FreeType opens at that size becomes the font, a
// fixed-pitch one before any other (fontconfig ranks spacing below style and foundry).
bool OpenBestMatch(FcConfig* config, bool (*accept)(FcPattern*)) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, PixelSize);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (fonts == nullptr) return false;
  bool opened = false;
  for (int n = 0; n < 2 * fonts->nfont && !opened; ++n) {
    FcPattern* font = fonts->fonts[n % fonts->nfont];
    FcChar8* path = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    if (!accept(font) || FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) continue;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    const char* file = reinterpret_cast<const char*>(path);
    if ((n < fonts->nfont && !IsFixedPitch(font, file, index)) || !OpenFace(file, index)) continue;
    opened = true;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) Family = reinterpret_cast<const char*>(family);
  }
  FcFontSetDestroy(fonts);
  return opened;
}

bool InkAt(const FT_Bitmap& bitmap, int row, int column) {
  const int pitch = bitmap.pitch;
  const unsigned char* first = pitch < 0 ? bitmap.buffer - pitch * static_cast<int>(bitmap.rows - 1) : bitmap.buffer;
  const unsigned char* line = first + row * pitch;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (line[column / 8] & (0x80 >> (column % 8))) != 0;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return line[column] >= 128;
  return false;
}
}  // namespace

const std::span<const char* const> DefaultFontFamilies{FontFamilies};

bool OpenTextFont(std::span<const char* const> families, FontFallback fallback) {
  CloseTextFont();
  if (FT_Init_FreeType(&Library) != 0) {
    Library = nullptr;
    return false;
  }
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return false;
  for (const char* family : families) {
    std::string file;
    int index = 0;
    if (FindFamily(config, family, file, index) && OpenFace(file, index)) {
      Family = family;
      break;
    }
  }
  // A Japanese font shows every line; failing that, a font with ASCII still shows the
  // numbers and Latin letters, the Japanese characters then drawn as hollow boxes.
  if (Face == nullptr && fallback == FontFallback::AnyInstalled) {
    if (!OpenBestMatch(config, [](FcPattern* font) { return HasJapanese(font) && HasAscii(font); })) {
      OpenBestMatch(config, HasAscii);
    }
  }
  FcConfigDestroy(config);
  return Face != nullptr;
}

void CloseTextFont() {
  if (Face != nullptr) FT_Done_Face(Face);
  if (Library != nullptr) FT_Done_FreeType(Library);
  Face = nullptr;
  Library = nullptr;
  Family.clear();
}

const std::string& OpenFontFamily() { return Family; }

bool RenderGlyph(char32_t codePoint, int cellWidth, CellMask& mask) {
  std::memset(&mask, 0, sizeof mask);
  if (Face == nullptr) return false;
  const FT_UInt glyph = FT_Get_Char_Index(Face, codePoint);
  if (glyph == 0) return false;
  if (FT_Load_Glyph(Face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;

  const FT_GlyphSlot slot = Face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // A glyph narrower than its cell (Unifont draws some full-width symbols 8 pixels wide)
  // is centred in it rather than left hanging.
  const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
  const int shift = advance > 0 && advance < cellWidth ? (cellWidth - advance) / 2 : 0;
  for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
    const int cellRow = BaselineRow - slot->bitmap_top + row;
    if (cellRow < 0 || cellRow >= CellHeight) continue;
    for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
      const int cellColumn = shift + slot->bitmap_left + column;
      if (cellColumn < 0 || cellColumn >= cellWidth || !InkAt(bitmap, row, column)) continue;
      mask.rows[cellRow] = static_cast<std::uint16_t>(mask.rows[cellRow] | (0x8000u >> cellColumn));
    }
  }
  return true;
}
