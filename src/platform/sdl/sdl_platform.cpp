// The SDL2 backend: one fixed window presented through X11's own framebuffer, the
// message pump with its freeze while the window is inactive, keys, clock and pacing.
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend_hooks.h"
#include "platform/offscreen/offscreen.h"
#include "platform/raster/frame.h"
#include "platform/raster/frame_copy.h"
#include "platform/platform.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/instance_lock.h"
#include "platform/sdl/key_table.h"

namespace {
constexpr const char* WindowTitle = "DxLib";
constexpr const char* LockName = "patternbed";
// A frozen window sleeps on the event queue: window events and the quit that SDL makes of
// SIGINT and SIGTERM end the wait at once. The time-out only bounds the case of a signal
// that lands just before the wait begins.
constexpr int FrozenWaitMilliseconds = 250;
// SDL's video drivers that show nothing on any screen; a window there never gets focus.
constexpr const char* OffScreenDrivers[] = {"offscreen", "dummy", "evdev"};
// How long after start-up the window is still moved to centre its frame.
constexpr Uint64 FramePlacementMilliseconds = 3000;

struct SdlBackend {
  bool windowed = true;  // recorded; the window is always a window, never full screen
  bool singleCopy = true;  // this window keeps other single-copy windows out (the spirals)
  SDL_Window* window = nullptr;
  bool closed = false;                // the window was closed or a quit arrived; stays set
  bool active = true;                 // focused, neither minimised nor hidden
  Uint64 framePlacementDeadline = 0;  // on SDL's millisecond clock; 0 once the frame is centred
  bool frameBlack = false;            // the last present left the back buffer black, so no clear is due
  FrameCopyShadow surfaceShadow;      // what the presents wrote into the window surface
  InstanceLock lock;
  FramePacer pacer;
};

SdlBackend Backend;

constexpr std::uint64_t NanosecondsPerSecond = 1000000000;

// The pacer's counter: the monotonic clock that clock_nanosleep can wait for, in ns.
std::uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * NanosecondsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}

void SleepUntil(std::uint64_t deadline) {
  timespec until{};
  until.tv_sec = static_cast<time_t>(deadline / NanosecondsPerSecond);
  until.tv_nsec = static_cast<long>(deadline % NanosecondsPerSecond);
  // A signal ends the sleep early (EINTR); the pacer then checks the clock and sleeps again.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

bool OnScreenDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  for (const char* offScreen : OffScreenDrivers) {
    if (std::strcmp(driver, offScreen) == 0) return false;
  }
  return true;
}

// Start-up failures say why on one line; the exit code alone cannot.
void ReportStartFailure(const char* cause) { std::fprintf(stderr, "patternbed: %s\n", cause); }

bool WindowIsActive() {
  const Uint32 flags = SDL_GetWindowFlags(Backend.window);
  return (flags & SDL_WINDOW_INPUT_FOCUS) != 0 && (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

// Shows what the window surface already holds again, e.g. after the window was uncovered
// while frozen; the frame itself does not change.
void RepaintWindow() {
  if (SDL_GetWindowSurface(Backend.window) != nullptr) SDL_UpdateWindowSurface(Backend.window);
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  if (event.windowID != SDL_GetWindowID(Backend.window)) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      Backend.closed = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      Backend.active = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      Backend.active = WindowIsActive();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      RepaintWindow();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      Backend.surfaceShadow = FrameCopyShadow{};  // SDL gives the window a new surface
      break;
    default:
      break;
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:  // also what SDL turns SIGINT and SIGTERM into
      Backend.closed = true;
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      // Alt+F4 closes the window even where no window manager binds it.
      if (event.key.keysym.scancode == SDL_SCANCODE_F4 && (event.key.keysym.mod & KMOD_ALT) != 0) {
        Backend.closed = true;
      }
      break;
    default:
      break;
  }
}

void DrainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

// Copies the back buffer into the window surface, converting only if the surface is not
// 32-bit XRGB or ARGB. Returns whether that left the back buffer black for the next frame.
bool CopyFrameToSurface(SDL_Surface* surface) {
  const int width = surface->w < ScreenWidth ? surface->w : ScreenWidth;
  const int height = surface->h < ScreenHeight ? surface->h : ScreenHeight;
  if (width <= 0 || height <= 0) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const Uint32 format = surface->format->format;
  bool cleared = false;
  if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && width == ScreenWidth &&
      height == ScreenHeight) {
    CopyFrameAndClear(static_cast<std::uint8_t*>(surface->pixels), surface->pitch, Backend.surfaceShadow);
    cleared = true;
  } else {
    Backend.surfaceShadow = FrameCopyShadow{};
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, FramePixels,
                      ScreenWidth * static_cast<int>(sizeof(ColorValue)), format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return cleared;
}

int DisplayRefreshRate() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(Backend.window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// SDL centres the client area; the whole window, title bar included, belongs in the middle
// of the desktop. The frame's size is known only once the window manager has framed the
// window, so this is tried at each pump of the first seconds and done once; a window
// manager that frames later than that would make the move a visible jump.
void CentreWindowFrame() {
  if (SDL_GetTicks64() >= Backend.framePlacementDeadline) return;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  SDL_Rect desktop{};
  if (SDL_GetWindowBordersSize(Backend.window, &top, &left, &bottom, &right) != 0 || top + left + bottom + right == 0 ||
      SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(Backend.window), &desktop) != 0) {
    return;
  }
  Backend.framePlacementDeadline = 0;
  const int x = desktop.x + (desktop.w - (left + ScreenWidth + right)) / 2 + left;
  const int y = desktop.y + (desktop.h - (top + ScreenHeight + bottom)) / 2 + top;
  SDL_SetWindowPosition(Backend.window, x, y);
}

void ShutDown() {
  if (Backend.window != nullptr) {
    SDL_EnableScreenSaver();
    SDL_DestroyWindow(Backend.window);
    Backend.window = nullptr;
  }
  SDL_Quit();
  ReleaseInstanceLock(Backend.lock);
}
}  // namespace

void WaitWhileInactive() {
  if (Backend.window == nullptr || Backend.active || Backend.closed) return;
  SDL_Event event;
  while (!Backend.active && !Backend.closed) {
    if (SDL_WaitEventTimeout(&event, FrozenWaitMilliseconds) != 0) HandleEvent(event);
  }
  // The frozen time must not be made up by a burst of frames.
  RestartPacer(Backend.pacer);
}

int SelectWindowMode(bool windowed) {
  Backend.windowed = windowed;
  return 0;
}

int SelectSingleCopy(bool single) {
  Backend.singleCopy = single;
  return 0;
}

int StartPlatform() {
  if (OffscreenSelected()) return OffscreenStart();
  if (Backend.window != nullptr) return -1;
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  const InstanceLockResult locked = Backend.singleCopy ? AcquireInstanceLock(Backend.lock, runtimeDir, LockName, geteuid())
                                                       : InstanceLockResult::Acquired;
  if (locked == InstanceLockResult::HeldElsewhere) {
    const pid_t holder = InstanceLockHolder(runtimeDir, LockName, geteuid());
    char cause[160];
    if (holder > 0) {
      std::snprintf(cause, sizeof cause, "another copy is running (process %ld); only one spirals window runs at a time",
                    static_cast<long>(holder));
    } else {
      std::snprintf(cause, sizeof cause, "another copy is running; only one spirals window runs at a time");
    }
    ReportStartFailure(cause);
    return -1;
  }
  if (locked != InstanceLockResult::Acquired) {
    ReportStartFailure("the single-copy lock could not be set up (no abstract socket and no usable runtime folder)");
    return -1;
  }
  // Without this SDL presents through OpenGL, which on a machine without a GPU costs
  // about ten times the memory and start-up time of X11's shared-memory images.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    char cause[512];
    std::snprintf(cause, sizeof cause, "SDL could not start its video (%s)", SDL_GetError());
    ReportStartFailure(cause);
    ShutDown();
    return -1;
  }
  // Without DISPLAY or WAYLAND_DISPLAY SDL falls back to a driver whose window is never
  // seen and never focused, so the program would wait frozen for ever.
  if (!OnScreenDriver()) {
    char cause[512];
    const char* driver = SDL_GetCurrentVideoDriver();
    std::snprintf(cause, sizeof cause, "no display to open a window on (%s; SDL video driver \"%s\")",
                  std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr
                      ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                      : "SDL found no usable display",
                  driver != nullptr ? driver : "none");
    ReportStartFailure(cause);
    ShutDown();
    return -1;
  }
  Backend.window = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth,
                                    ScreenHeight, SDL_WINDOW_SHOWN);
  if (Backend.window == nullptr || SDL_GetWindowSurface(Backend.window) == nullptr) {
    char cause[512];
    std::snprintf(cause, sizeof cause, "the window could not be opened (%s)", SDL_GetError());
    ReportStartFailure(cause);
    ShutDown();
    return -1;
  }
  SDL_ShowCursor(SDL_ENABLE);
  SDL_StopTextInput();
  SDL_DisableScreenSaver();
  Backend.closed = false;
  // The window manager may hold the focus back (focus-stealing prevention): the pattern
  // starts only once the window really is active.
  Backend.active = WindowIsActive();
  Backend.framePlacementDeadline = SDL_GetTicks64() + FramePlacementMilliseconds;
  StartPacer(Backend.pacer, PacerClock{MonotonicNanoseconds, NanosecondsPerSecond, SleepUntil}, DisplayRefreshRate());
  return 0;
}

int SelectBackBuffer() { return 0; }

int PumpMessages() {
  if (OffscreenSelected()) return OffscreenPump();
  if (Backend.window == nullptr || Backend.closed) return -1;
  DrainEvents();
  CentreWindowFrame();
  WaitWhileInactive();
  return Backend.closed ? -1 : 0;
}

int ClearScreen() {
  WaitWhileInactive();
  if (!Backend.frameBlack) FillFrame(FrameBlack);
  Backend.frameBlack = false;
  return 0;
}

int ReadKeyStates(std::uint8_t keys[KeyStateCount]) {
  if (OffscreenSelected()) return OffscreenReadKeys(keys);
  WaitWhileInactive();
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  TranslateKeyboardState(state, count, keys);
  return 0;
}

std::int32_t ClockMilliseconds() {
  if (OffscreenSelected()) return OffscreenClock();
  // Wraps like a 32-bit millisecond timer after about 24.8 days.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(SDL_GetTicks64()));
}

int PresentFrame() {
  if (OffscreenSelected()) return OffscreenPresent();
  WaitWhileInactive();
  if (Backend.window == nullptr || Backend.closed) return 0;
  // Asked for every frame: SDL hands out a new surface once the old one became invalid.
  SDL_Surface* surface = SDL_GetWindowSurface(Backend.window);
  Backend.frameBlack = surface != nullptr && CopyFrameToSurface(surface);
  AwaitNextFrame(Backend.pacer);
  if (surface != nullptr) SDL_UpdateWindowSurface(Backend.window);
  return 0;
}

int StopPlatform() {
  if (OffscreenSelected()) return OffscreenStop();
  ShutDown();
  Backend = SdlBackend{};
  return 0;
}
