// The program's only door to the window, the software frame, text, keyboard and clock.
// Two backends implement it and are chosen at link time: SDL2 for the real program,
// a headless one for tests. Every routine is called from the frame-loop thread only.
#pragma once

#include <cstdint>

using ImageHandle = std::int32_t;  // 0 never names a loaded image
using ColorValue = std::uint32_t;  // exactly the 32-bit pixel a drawing operation writes

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;
constexpr int KeyStateCount = 256;  // indexed by PC set-1 (DirectInput) scan codes

// Start-up, before StartPlatform: records the choice only; returns 0.
int SelectWindowMode(bool windowed);

// Start-up, before StartPlatform: whether the window is the one copy of its kind for this
// user (true, the spirals, and the default) or may run beside any number of others
// (false, a barrage window). Returns 0.
int SelectSingleCopy(bool single);

// Start-up, before StartPlatform: the window opens `scale` (1 to 4) times as large, each
// frame pixel shown as a scale x scale block; the frame itself stays 640 x 480. With
// `fullScreenKeys`, Alt+Enter and F11 toggle full screen, where the frame shows at the
// largest whole scale that fits, centred on black. Returns 0, or -1 for a scale outside 1 to 4.
int SelectWindowScale(int scale, bool fullScreenKeys);

// Start-up, before StartPlatform: game-controller mappings in SDL's mapping-string form,
// added to those the backend knows. 0, or -1 with one line ("FILE:LINE: what is wrong",
// or "FILE: reason") in `reason` (at most `size` bytes) for a file that cannot be used.
int LoadPadMappings(const char* path, char* reason, int size);

// Start-up: opens the 640 x 480 window, titled "DxLib" unless SetWindowTitle gave another
// title. 0 on success, -1 on failure (with one line on standard error), including when the
// window is single-copy and another single-copy window already runs for this user; that
// line gives its process id. A --scale whose window is larger than the screen's usable
// area opens at the largest whole scale that fits, with one line on standard error saying so.
int StartPlatform();

// Before StartPlatform (the title the window opens with) or while the window is open (it
// is renamed); UTF-8. StopPlatform forgets it. Returns 0.
int SetWindowTitle(const char* title);

// Start-up: later drawing goes to the back buffer that PresentFrame shows. Returns 0.
int SelectBackBuffer();

// Start-up: loads a PNG and cuts it into tiles row by row from the top-left, writing
// `count` handles into `handles`. A missing or undecodable file returns -1 and writes
// nothing. Tiles that do not fit inside the image are left as 0.
int LoadTiledImage(const char* path, int count, int across, int down, int tileWidth,
                   int tileHeight, ImageHandle* handles);

// 0 when LoadTiledImage would load the file's first tile (a PNG it decodes, at least one tile
// large), -1 otherwise; registers nothing. For runs that refuse to draw invisible bullets.
int CheckTiledImage(const char* path, int tileWidth, int tileHeight);

// Once per frame, last: 0 while the program may go on, -1 once the window was closed
// or a quit arrived. While the window is inactive it waits until it is active again.
int PumpMessages();

// Once per frame, first: fills the back buffer with black. Returns 0 (waits while inactive).
int ClearScreen();

// Once per frame: fills all 256 entries with exactly 0 or 1 by physical key position, and
// sets the keys that a game controller's buttons and stick stand for (see the backend).
// Returns 0 (waits while inactive).
int ReadKeyStates(std::uint8_t keys[KeyStateCount]);

// The tile's centre lands on (x, y); positive angles turn clockwise on screen; sampling is
// nearest-neighbour. Returns -1 for a handle that is not a loaded image, else 0.
int DrawRotatedImage(int x, int y, double scale, double angle, ImageHandle handle,
                     bool transparent, bool mirrored);

// The pixel value that shows (r, g, b); white sets every bit.
ColorValue RgbColor(int red, int green, int blue);

// A line from (x1, y1) towards (x2, y2): the first end point is lit, the second is not.
int DrawLine(int x1, int y1, int x2, int y2, ColorValue color, int thickness);

// Code page 932 text in the fixed-pitch 16-pixel font; (x, y) is the top-left of the cells.
int DrawText(int x, int y, const char* text, ColorValue color, ColorValue edgeColor);

// printf-style formatting (decimal point ".") into a 1024-byte buffer, then DrawText.
int DrawFormattedText(int x, int y, ColorValue color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A steady millisecond count that keeps running while the loop waits for an inactive window.
std::int32_t ClockMilliseconds();

// Once per frame: shows the back buffer, one frame per display refresh. Returns 0.
int PresentFrame();

// After the loop: closes the window and restores what StartPlatform changed. Returns 0.
int StopPlatform();

// Off-screen mode, for capture: called before StartPlatform instead of opening a window.
// StartPlatform then opens no window, touches no display and takes no single-instance
// lock; ReadKeyStates asks keysForFrame; ClockMilliseconds reads (n - 1) * 1000 / 60
// during frame n (frames counted from 1), a 60 Hz clock without drift; PresentFrame hands
// the frame to takeFrame; the pump after frame lastFrame ends the loop. StopPlatform
// leaves the mode, so the next start opens the window again.
struct OffscreenRun {
  std::int64_t lastFrame = 0;
  // Fills the 256 keys for frame n; every key stays up when null.
  void (*keysForFrame)(void* context, std::int64_t frame, std::uint8_t keys[KeyStateCount]) = nullptr;
  // Receives frame n's 640 x 480 pixels, row-major 0xAARRGGBB of which the window shows
  // the low 24 bits; false ends the loop at the next pump.
  bool (*takeFrame)(void* context, std::int64_t frame, const ColorValue* pixels) = nullptr;
  void* context = nullptr;
};

// Start-up, before StartPlatform: records the run. Returns 0, or -1 for a PATTERNBED_DRAW_PATH
// (portable, avx2, avx512) that names an unknown filler or one this processor cannot run.
int SelectOffscreen(const OffscreenRun& run);
