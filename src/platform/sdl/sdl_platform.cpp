// The SDL2 backend: one fixed window presented through X11's own framebuffer, the
// message pump with its freeze while the window is inactive, keys, clock and pacing.
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backend_hooks.h"
#include "platform/offscreen/offscreen.h"
#include "platform/raster/frame.h"
#include "platform/raster/frame_copy.h"
#include "platform/platform.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/instance_lock.h"
#include "platform/sdl/key_table.h"
#include "platform/sdl/pad_input.h"
#include "platform/sdl/sdl_test_hook.h"

namespace {
constexpr const char* DefaultWindowTitle = "DxLib";
constexpr const char* LockName = "patternbed";
// A frozen window sleeps on the event queue: window events and the quit that SDL makes of
// SIGINT and SIGTERM end the wait at once. The time-out only bounds the case of a signal
// that lands just before the wait begins.
constexpr int FrozenWaitMilliseconds = 250;
// SDL's video drivers that show nothing on any screen; a window there never gets focus.
constexpr const char* OffScreenDrivers[] = {"offscreen", "dummy", "evdev"};
// How long after start-up the window is still moved to centre its frame.
constexpr Uint64 FramePlacementMilliseconds = 3000;

// Where the frame shows in the window surface: `scale` times as large, from (left, top).
struct SurfaceLayout {
  int width = 0, height = 0;  // the surface's size it was made for
  int scale = 1;
  int left = 0, top = 0;
};

struct SdlBackend {
  bool windowed = true;  // recorded; the window starts as a window (Alt+Enter or F11: full screen)
  int scale = 1;         // --scale: the window's size in frames
  bool fullScreen = false;
  bool fullScreenKeys = false;  // Alt+Enter and F11 toggle full screen (not in the built-in spirals)
  std::string padMappings;  // --pad-map's text, checked, added once SDL is up
  std::vector<SDL_GameController*> pads;
  SurfaceLayout layout;
  bool singleCopy = true;  // this window keeps other single-copy windows out (the spirals)
  std::string title = DefaultWindowTitle;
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
}  // namespace

void (*BeforeKeyRead)() = nullptr;

namespace {

// The stick's and buttons' state of every pad plugged in, as keys.
void AddPadsToKeys(std::uint8_t keys[KeyStateCount]) {
  for (SDL_GameController* pad : Backend.pads) {
    const auto button = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    PadState state;
    state.up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    state.down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    state.left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    state.right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    state.stickX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    state.south = button(SDL_CONTROLLER_BUTTON_A);
    state.east = button(SDL_CONTROLLER_BUTTON_B);
    state.west = button(SDL_CONTROLLER_BUTTON_X);
    state.north = button(SDL_CONTROLLER_BUTTON_Y);
    state.leftShoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    state.rightShoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    state.back = button(SDL_CONTROLLER_BUTTON_BACK);
    state.start = button(SDL_CONTROLLER_BUTTON_START);
    AddPadKeys(state, keys);
  }
}

// A pad plugged in (before start-up or while the window runs) is opened and read from then on.
void OpenPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (pad == nullptr) return;
  for (SDL_GameController* open : Backend.pads) {
    if (open == pad) {
      // SDL hands the same record out for a pad already open, counting one more use of it.
      SDL_GameControllerClose(pad);
      return;
    }
  }
  Backend.pads.push_back(pad);
}

// A pad unplugged: closed; the keyboard (and any other pad) plays on.
void ClosePad(SDL_JoystickID instance) {
  for (std::size_t i = 0; i < Backend.pads.size(); ++i) {
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(Backend.pads[i]);
    if (joystick != nullptr && SDL_JoystickInstanceID(joystick) != instance) continue;
    SDL_GameControllerClose(Backend.pads[i]);
    Backend.pads.erase(Backend.pads.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void ToggleFullScreen() {
  Backend.fullScreen = !Backend.fullScreen;
  SDL_SetWindowFullscreen(Backend.window, Backend.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  Backend.layout = SurfaceLayout{};
  Backend.surfaceShadow = FrameCopyShadow{};
}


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
      // Alt+Enter and F11 toggle full screen; a key held down toggles once.
      if (Backend.fullScreenKeys && event.key.repeat == 0 && (event.key.keysym.scancode == SDL_SCANCODE_F11 ||
                                    ((event.key.keysym.scancode == SDL_SCANCODE_RETURN ||
                                      event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
                                     (event.key.keysym.mod & KMOD_ALT) != 0))) {
        ToggleFullScreen();
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      OpenPad(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      ClosePad(event.cdevice.which);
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
  // A surface of a new size (the window made larger, full screen, back) is laid out anew:
  // the largest whole scale that fits, centred, and black around it.
  SurfaceLayout& layout = Backend.layout;
  const bool fresh = layout.width != surface->w || layout.height != surface->h;
  if (fresh) {
    layout.width = surface->w;
    layout.height = surface->h;
    layout.scale = std::max(1, std::min({surface->w / ScreenWidth, surface->h / ScreenHeight, 4}));
    layout.left = std::max(0, (surface->w - ScreenWidth * layout.scale) / 2);
    layout.top = std::max(0, (surface->h - ScreenHeight * layout.scale) / 2);
    Backend.surfaceShadow = FrameCopyShadow{};
    if (layout.scale > 1 || layout.left > 0 || layout.top > 0) SDL_FillRect(surface, nullptr, 0);
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const Uint32 format = surface->format->format;
  bool cleared = false;
  const bool fits = surface->w >= ScreenWidth * layout.scale && surface->h >= ScreenHeight * layout.scale;
  if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) && fits) {
    std::uint8_t* origin = static_cast<std::uint8_t*>(surface->pixels) + layout.top * surface->pitch +
                           layout.left * static_cast<int>(sizeof(ColorValue));
    CopyFrameScaledAndClear(origin, surface->pitch, layout.scale, Backend.surfaceShadow);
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
  const int x = desktop.x + (desktop.w - (left + ScreenWidth * Backend.scale + right)) / 2 + left;
  const int y = desktop.y + (desktop.h - (top + ScreenHeight * Backend.scale + bottom)) / 2 + top;
  SDL_SetWindowPosition(Backend.window, x, y);
}

// The largest scale, from 1 up to the one asked, whose window fits the desktop area that
// panels leave free (or the whole display where SDL knows no such area).
int ScaleThatFits(int asked) {
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
    if (SDL_GetDisplayBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return asked;
  }
  int scale = asked;
  while (scale > 1 && (ScreenWidth * scale > area.w || ScreenHeight * scale > area.h)) scale -= 1;
  if (scale != asked) {
    std::fprintf(stderr,
                 "patternbed: a window at --scale %d (%d x %d) is larger than the screen's %d x %d; it opens at "
                 "scale %d\n",
                 asked, ScreenWidth * asked, ScreenHeight * asked, area.w, area.h, scale);
  }
  return scale;
}

void ShutDown() {
  for (SDL_GameController* pad : Backend.pads) SDL_GameControllerClose(pad);
  Backend.pads.clear();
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

int SelectWindowScale(int scale, bool fullScreenKeys) {
  if (scale < 1 || scale > 4) return -1;
  Backend.scale = scale;
  Backend.fullScreenKeys = fullScreenKeys;
  return 0;
}

int LoadPadMappings(const char* path, char* reason, int size) {
  const auto fail = [&](const std::string& why) {
    std::snprintf(reason, static_cast<std::size_t>(size), "%s", why.c_str());
    return -1;
  };
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail(std::string(path) + ": " + std::strerror(errno));
  std::string text;
  text.resize(MaxPadMapBytes + 1);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return fail(std::string(path) + ": cannot be read (is it a folder?)");
  text.resize(static_cast<std::size_t>(file.gcount()));
  std::string error;
  if (!CheckPadMapText(path, text, error)) return fail(error);
  Backend.padMappings = text;
  return 0;
}

int SetWindowTitle(const char* title) {
  if (title == nullptr) return 0;
  Backend.title = title;
  if (Backend.window != nullptr) SDL_SetWindowTitle(Backend.window, title);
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
  // Pads are a convenience: a machine whose SDL cannot read them still plays on the keyboard.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    if (!Backend.padMappings.empty() &&
        SDL_GameControllerAddMappingsFromRW(
            SDL_RWFromConstMem(Backend.padMappings.data(), static_cast<int>(Backend.padMappings.size())), 1) < 0) {
      char cause[512];
      std::snprintf(cause, sizeof cause, "SDL could not take the pad mappings (%s)", SDL_GetError());
      ReportStartFailure(cause);
      ShutDown();
      return -1;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
  }
  Backend.scale = ScaleThatFits(Backend.scale);
  Backend.window = SDL_CreateWindow(Backend.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    ScreenWidth * Backend.scale, ScreenHeight * Backend.scale, SDL_WINDOW_SHOWN);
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
  if (BeforeKeyRead != nullptr) BeforeKeyRead();
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  TranslateKeyboardState(state, count, keys);
  AddPadsToKeys(keys);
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
