// A designer's library: the barrage files named on the command line, folders opened to the
// .xml files they hold, in one list in name order, for flipping through in the window and
// for a contact sheet.
#pragma once

#include <string>
#include <vector>

// The most files one library holds; a contact sheet has one cell each.
constexpr std::size_t MaxLibraryFiles = 400;

struct PatternLibrary {
  // Each file's path as opened, and its name as shown: the path below the folder named on
  // the command line (e.g. "boss/3way.xml"), or the path as given for a file named itself.
  std::vector<std::string> paths;
  std::vector<std::string> names;
};

// True when the arguments name a library rather than one pattern file: more than one
// argument, or one that is a folder.
bool NamesLibrary(const std::vector<std::string>& arguments);

// Lists the library, sorted by the name shown (byte order, the same in every locale). A
// folder gives its .xml files (any case) and those of its subfolders; symbolic links to
// folders are not followed, so a loop of links cannot make the walk endless. False with one line when an
// argument cannot be read, a folder holds no .xml file at all, or the library would hold
// more than MaxLibraryFiles files.
bool ListLibrary(const std::vector<std::string>& arguments, PatternLibrary& library, std::string& error);
