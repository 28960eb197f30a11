// The sprite sheet a run uses when --sheet names none: the working directory's gliv.png, or
// else the project's own sheet, beside the program in its build tree or where it is installed.
#pragma once

#include <string>
#include <vector>

// The sheet's name in the working directory and in the places below.
extern const char* const SheetFileName;

// Where the project's sheet may be besides the working directory, in the order tried: beside
// the program (the build tree's copy), the data folder found from the program's own path (so
// that a package or a prefix moved after the build still finds it), and the data folder the
// build was configured for.
std::vector<std::string> ProjectSheetPlaces();

enum class SheetSource { Given, WorkingDirectory, Project, None };

struct SheetChoice {
  std::string path;  // empty for None
  SheetSource source = SheetSource::None;
};

// --sheet when given, else the working directory's sheet, else the first place holding a
// regular file of that name.
SheetChoice ChooseSheet(const std::string& given, const std::vector<std::string>& places);

// The line that says which sheet a run uses, or that none was found and where it was looked
// for; empty when the sheet was given or is the working directory's, as the user expects.
std::string SheetNote(const SheetChoice& choice, const std::vector<std::string>& places);
