// Flipping through a library in the barrage window: Page Down and Page Up put the next or
// previous file of the library in place of the running barrage, wrapping round; the file
// on screen is the one watched for saves.
#pragma once

#include <cstddef>
#include <string>

#include "barrage/pattern_watch.h"
#include "bulletml/document.h"
#include "library/pattern_library.h"

// The library the window flips through; empty while the window runs one file.
struct BarrageShelf {
  PatternLibrary library;
  std::size_t place = 0;  // the file on screen, from 0
};

extern BarrageShelf Shelf;

// Lists the library the pattern arguments name into Shelf, at its first file; false with
// one line when they name a library that cannot be listed. One file is no library: Shelf
// stays empty and true is returned.
bool OpenShelf(const std::vector<std::string>& arguments, std::string& error);

// The file to open first: the library's first, or the one file named.
std::string FirstPatternPath(const std::string& patternPath);

// Moves `step` files on (1: Page Down, -1: Page Up), wrapping round, watches that file and
// loads it: Loaded with the document, or Failed with its error. The loop puts it in place
// of the running barrage; a file that does not load leaves the field empty and shows its
// error until it is saved whole or flipped past. Unchanged without a library.
WatchResult FlipShelf(int step, Document& loaded, std::string& error);

// "12/73" for the file on screen; empty without a library.
std::string ShelfPlace();
