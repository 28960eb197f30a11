// The library on the barrage's shelf and the flip from one file to the next.
#include "barrage/barrage_library.h"


// Holds the listed library and the place in it that the window shows. OpenShelf fills it;
// FlipShelf then moves the place, and an empty path list means a single file throughout.
BarrageShelf Shelf;

bool OpenShelf(const std::vector<std::string>& arguments, std::string& error) {
  Shelf = BarrageShelf{};
  if (!NamesLibrary(arguments)) return true;
  return ListLibrary(arguments, Shelf.library, error);
}

std::string FirstPatternPath(const std::string& patternPath) {
  return Shelf.library.paths.empty() ? patternPath : Shelf.library.paths.front();
}

WatchResult FlipShelf(int step, Document& loaded, std::string& error) {
  const std::size_t count = Shelf.library.paths.size();
  if (count == 0) return WatchResult::Unchanged;
  const auto n = static_cast<long long>(count);
  // The second remainder keeps a backward step in range: of 3 files, place 0 and step -1 give -1,
  // then 2.
  Shelf.place = static_cast<std::size_t>(((static_cast<long long>(Shelf.place) + step) % n + n) % n);
  StartWatching(Shelf.library.paths[Shelf.place]);
  return LoadWatchedPattern(loaded, error);
}

std::string ShelfPlace() {
  if (Shelf.library.paths.empty()) return "";
  return std::to_string(Shelf.place + 1) + "/" + std::to_string(Shelf.library.paths.size());
}
