// The library on the barrage's shelf and the flip from one file to the next.
#include "barrage/barrage_library.h"

#include <memory>
#include <utility>

#include "barrage/barrage_program.h"
#include "barrage/barrage_state.h"
#include "barrage/pattern_watch.h"

BarrageShelf Shelf;

bool OpenShelf(const std::vector<std::string>& arguments, std::string& error) {
  Shelf = BarrageShelf{};
  if (!NamesLibrary(arguments)) return true;
  return ListLibrary(arguments, Shelf.library, error);
}

std::string FirstPatternPath(const std::string& patternPath) {
  return Shelf.library.paths.empty() ? patternPath : Shelf.library.paths.front();
}

void FlipBarrage(int step) {
  const std::size_t count = Shelf.library.paths.size();
  if (count == 0) return;
  const auto n = static_cast<long long>(count);
  Shelf.place = static_cast<std::size_t>(((static_cast<long long>(Shelf.place) + step) % n + n) % n);
  StartWatching(Shelf.library.paths[Shelf.place]);
  Document loaded;
  std::string error;
  if (LoadWatchedPattern(loaded, error) == WatchResult::Loaded) {
    ClearShownError();
    ReplaceBarrage(std::move(loaded));
  } else {
    // The last file's barrage would be taken for this one's: the field stays empty.
    ReplaceBarrage(Document{});
    ShowError(error);
  }
}

std::string ShelfPlace() {
  if (Shelf.library.paths.empty()) return "";
  return std::to_string(Shelf.place + 1) + "/" + std::to_string(Shelf.library.paths.size());
}
