// A contact sheet: frame N of every barrage in a library, halved, in a grid of labelled
// cells, written as one PNG.
#pragma once

#include "options/options.h"

// The cell of one barrage: its frame halved to 320 x 240, each pixel the rounded mean of
// the 2 x 2 block it stands for, channel by channel ((a + b + c + d + 2) / 4), under a
// 20-pixel strip with the file's name in the program's font. A file that does not load
// shows its error in the picture's place.
constexpr int SheetCellWidth = 320;
constexpr int SheetPictureHeight = 240;
constexpr int SheetLabelHeight = 20;
constexpr int SheetCellHeight = SheetLabelHeight + SheetPictureHeight;

// Cells run left to right, then top to bottom, in the library's name order; the grid is
// ceil(sqrt(count)) cells wide and as many rows high as it needs.
int SheetColumns(int cells);

// Runs `patternbed --capture SHEET.png --frames N [--keys LOG] LIBRARY...`, each barrage
// with the same options and key log as its own still capture; returns the exit code: 0
// when the sheet was written, 2 with one line for a library that cannot be listed (no .xml
// in a folder, more than 400 files), a bad key log, an animation or an extension other
// than .png.
int RunContactSheet(const ProgramOptions& options);
