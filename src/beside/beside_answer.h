// What the analysis beside play hands the window: its answer in short words, the ways it
// found as key logs, the tightest moment, and where the safe sets lie in their file. One
// plain record, made in the analysis's child process and sent whole through a pipe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A safe set's place in the sets file: `size` bytes at `offset`, zlib-compressed rows.
struct SafeSetPlace {
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

// A position of the player, in whole pixels.
struct BesidePoint {
  int x = 0;
  int y = 0;
};

struct BesideAnswer {
  std::string line;        // e.g. "dodgeable ・ clearance 16.6 px ・ hold ≧ 60" (code page 932)
  bool exact = false;      // the exact method answered: the safe sets exist
  std::int64_t frames = 0;  // frames analysed (to the closed frame when one closed)
  std::string wayLog;        // the way through as --witness writes it; empty for none
  std::vector<BesidePoint> path;  // where that way (or the longest one) stands, frame 0 first
  // The tightest moment: one step above the clearance, the set closes (or the way is hit) in
  // closesFrame; the way at the clearance radius and the last region reachable before it.
  std::int64_t closesFrame = 0;  // 0: none to show
  std::string clearanceLog;      // the way at the clearance radius; empty for none
  int regionLeft = 0, regionTop = 0, regionRight = 0, regionBottom = 0;
  double closesX = 0.0, closesY = 0.0;
  // safe[f - 1]: frame f's safe set in the sets file, for frames 1 .. safe.size().
  std::vector<SafeSetPlace> safe;
  // The clearance: the largest hitbox radius that still gets through (-1 for none), the way
  // at that radius (frame 0 first) and, where the exact method answered, the safe sets at it.
  double clearance = -1.0;
  std::vector<BesidePoint> clearancePath;
  std::vector<SafeSetPlace> clearanceSafe;
};

// The record as bytes, and back; false for bytes that are not a whole record.
std::string EncodeBesideAnswer(const BesideAnswer& answer);
bool DecodeBesideAnswer(const std::string& bytes, BesideAnswer& answer);
