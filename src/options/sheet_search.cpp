// Finding the project's sprite sheet for runs that name none.
#include "options/sheet_search.h"

#include <filesystem>
#include <system_error>

// Settles which sprite sheet a run draws with by testing candidate paths from most to least
// specific. ProjectSheetPlaces builds the ordered list, ChooseSheet stops at the first hit, and
// SheetNote takes the same list so that its failure message names the places searched.
const char* const SheetFileName = "gliv.png";

namespace {

// The error code overload keeps a missing or unreadable path from throwing; it counts as no sheet.
bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

// Normalising is by text alone, so a/../b and b count as one place, while two routes through a
// symlink stay separate.
void AddPlace(std::vector<std::string>& places, const std::filesystem::path& folder) {
  const std::string place = (folder / SheetFileName).lexically_normal().string();
  for (const std::string& known : places) {
    if (known == place) return;
  }
  places.push_back(place);
}

}  // namespace

std::vector<std::string> ProjectSheetPlaces() {
  std::vector<std::string> places;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, only the configured folder is listed.
  if (!error && program.has_parent_path()) {
    AddPlace(places, program.parent_path());
    AddPlace(places, program.parent_path() / PATTERNBED_DATA_FROM_PROGRAM);
  }
  AddPlace(places, PATTERNBED_DATA_DIR);
  return places;
}

SheetChoice ChooseSheet(const std::string& given, const std::vector<std::string>& places) {
  // A given path is returned untested, so a bad one never falls back to another sheet.
  if (!given.empty()) return {given, SheetSource::Given};
  if (IsRegularFile(SheetFileName)) return {SheetFileName, SheetSource::WorkingDirectory};
  for (const std::string& place : places) {
    if (IsRegularFile(place)) return {place, SheetSource::Project};
  }
  return {};
}

std::string SheetNote(const SheetChoice& choice, const std::vector<std::string>& places) {
  if (choice.source == SheetSource::Project) {
    return std::string("no ") + SheetFileName + " in the working directory; the bullets are drawn with " + choice.path;
  }
  if (choice.source != SheetSource::None) return "";
  std::string looked;
  for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
  return std::string("no sprite sheet: no --sheet, no ") + SheetFileName + " in the working directory" +
         (looked.empty() ? "" : ", none at " + looked);
}
