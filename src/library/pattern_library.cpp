// Listing a library: folders walked for .xml files, every name sorted.
#include "library/pattern_library.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A walk that visits more entries than this is not a folder of patterns (a home folder,
// say); it stops with an error instead of taking minutes.
constexpr std::size_t MaxEntriesVisited = 100'000;

bool IsXmlName(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension == ".xml";
}

bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

// Appends the .xml files under `folder`.
bool AddFolder(const std::string& folder, PatternLibrary& library, std::string& error) {
  std::vector<std::string> found;
  std::error_code failure;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, failure);
  std::size_t visited = 0;
  for (; !failure && walk != fs::recursive_directory_iterator(); walk.increment(failure)) {
    if (++visited > MaxEntriesVisited) {
      error = folder + ": more than 100000 files and folders below it; name a folder of patterns";
      return false;
    }
    std::error_code ignored;
    if (!IsXmlName(walk->path()) || !walk->is_regular_file(ignored)) continue;
    found.push_back(walk->path().lexically_relative(folder).generic_string());
    if (library.paths.size() + found.size() > MaxLibraryFiles) {
      error = folder + ": more than 400 pattern files (.xml) in the library";
      return false;
    }
  }
  if (failure) {
    error = folder + ": " + failure.message();
    return false;
  }
  if (found.empty()) {
    error = folder + ": no pattern file (.xml) in this folder";
    return false;
  }
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  for (const std::string& name : found) {
    library.paths.push_back(prefix + name);
    library.names.push_back(name);
  }
  return true;
}

}  // namespace

bool NamesLibrary(const std::vector<std::string>& arguments) {
  return arguments.size() > 1 || (arguments.size() == 1 && IsFolder(arguments[0]));
}

bool ListLibrary(const std::vector<std::string>& arguments, PatternLibrary& library, std::string& error) {
  library = PatternLibrary{};
  for (const std::string& argument : arguments) {
    if (IsFolder(argument)) {
      if (!AddFolder(argument, library, error)) return false;
      continue;
    }
    // A named file that does not load is shown with its error in its turn, like any other.
    library.paths.push_back(argument);
    library.names.push_back(argument);
    if (library.paths.size() > MaxLibraryFiles) {
      error = "more than 400 pattern files in the library";
      return false;
    }
  }
  std::vector<std::size_t> order(library.paths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return library.names[a] < library.names[b]; });
  PatternLibrary sorted;
  for (const std::size_t i : order) {
    sorted.paths.push_back(library.paths[i]);
    sorted.names.push_back(library.names[i]);
  }
  library = sorted;
  return true;
}
