"""Drives the real program in a private X server: its own Xvfb, openbox and US keymap,
with keys, screenshots, window geometry, CPU use and window-manager actions for tests.

Every wait polls a condition until a generous time-out; nothing relies on a fixed sleep.
Python 3 standard library only."""

import array
import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from private_network import enter_private_network

WAIT = 30.0  # seconds; generous, since sanitizer builds on a busy machine start slowly
WINDOW_TITLE = "DxLib"  # the built-in spirals' title; a barrage window is titled with its file
SHEET = "gliv.png"


class HarnessError(AssertionError):
    pass


# Before any test starts a process, and once per test program: every X server and program the
# test starts shares one set of abstract sockets, apart from the rest of the machine, so a
# spirals window the user keeps open neither refuses the tests' windows nor is refused by them.
PRIVATE_NETWORK_FAILURE = enter_private_network()
if PRIVATE_NETWORK_FAILURE is not None:
    print(f"harness: no private network namespace ({PRIVATE_NETWORK_FAILURE}); a spirals window open "
          "elsewhere on this machine can refuse the tests' spirals windows", file=sys.stderr)


def wait_for(condition, timeout=WAIT, message="condition", interval=0.02):
    """Returns the first truthy value of condition(), or fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {message}")
        time.sleep(interval)


def wait_until(condition, timeout):
    """Like wait_for, but returns None instead of failing when the time is up."""
    try:
        return wait_for(condition, timeout)
    except HarnessError:
        return None


def end_with_escape(program):
    """Holds Escape until the program is gone (a quick tap could fall between two key reads)."""
    program.key_down("Escape")
    try:
        return program.wait_exit()
    finally:
        program.key_up("Escape")


def _prepare_child():
    # Runs in the child before exec: if the test process dies, the kernel ends the child
    # too, so no X server or program outlives a crashed test; and Ctrl+C and SIGTERM reach
    # the child with their default handling even if this test runs with them ignored.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)


class Screenshot:
    """A window's client area as 0xRRGGBB integers, row by row."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def pixel(self, x, y):
        return self.pixels[y * self.width + x]

    def __eq__(self, other):
        return (self.width, self.height, self.pixels) == (other.width, other.height, other.pixels)


def parse_xwd(data):
    """Reads an XWD (version 7) Z-pixmap image of 24 or 32 bits per pixel."""
    if len(data) < 100:
        raise HarnessError(f"xwd output too short ({len(data)} bytes)")
    header = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit,
     _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask,
     _bits_rgb, _entries, ncolors) = header[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise HarnessError(f"unsupported xwd: version {version}, format {pixmap_format}, "
                           f"{bits_per_pixel} bits per pixel")
    offset = header_size + ncolors * 12
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [(red_mask, shift(red_mask)), (green_mask, shift(green_mask)), (blue_mask, shift(blue_mask))]
    pixels = []
    # The usual layout (32-bit pixels in this machine's order, 8 bits a colour) is read a row
    # at a time: a screenshot then takes milliseconds rather than most of a second, so waits
    # that poll screenshots look often enough on a busy machine too.
    native = (step == 4 and array.array("I").itemsize == 4 and order == sys.byteorder and
              (red_mask, green_mask, blue_mask) == (0xFF0000, 0x00FF00, 0x0000FF))
    for y in range(height):
        row = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        if len(row) < width * step:
            raise HarnessError("xwd output truncated")
        if native:
            words = array.array("I")
            words.frombytes(row)
            pixels.extend(value & 0xFFFFFF for value in words)
            continue
        for x in range(0, width * step, step):
            value = int.from_bytes(row[x:x + step], order)
            r, g, b = (((value & mask) >> s) & 0xFF for mask, s in shifts)
            pixels.append((r << 16) | (g << 8) | b)
    return Screenshot(width, height, pixels)


class Program:
    """One running copy of the program."""

    def __init__(self, session, process, workdir, log_path):
        self.session, self.process, self.workdir, self.log_path = session, process, workdir, log_path
        self.window = None

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return log.read()

    def wait_window(self, timeout=WAIT):
        """Waits until the program's window is mapped and returns its id."""

        def find():
            if not self.running():
                raise HarnessError(f"program exited with {self.process.returncode} before showing its "
                                   f"window:\n{self.log()}")
            # By process (SDL sets _NET_WM_PID): a barrage window's title is its file's.
            found = self.session.x("xdotool", "search", "--onlyvisible", "--pid", str(self.pid), check=False)
            ids = [int(line) for line in found.split()]
            return ids[0] if ids else None

        try:
            self.window = wait_for(find, timeout, "the program's window")
        except HarnessError as error:
            raise HarnessError(f"{error}\n{self.session.describe(self)}") from None
        return self.window

    def wait_exit(self, timeout=WAIT):
        """Waits for the program to end and returns its exit code (255 for -1)."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"program still running after {timeout:.0f} s") from None

    def signal(self, number):
        self.process.send_signal(number)

    def frame_watch(self):
        """Counts the frames this window presents from now on (frames.FrameWatch)."""
        from frames import FrameWatch  # frames.py takes HarnessError from here
        return FrameWatch(self.session.env["DISPLAY"], self.window)

    def wait_frames(self, count=2, timeout=WAIT):
        """Waits until the window has presented `count` more frames. The program reads the keys
        once a frame, before drawing it, and presents each frame only after the one before has
        reached the X server; so the second frame presented after a key was sent has read it.
        Only a window in front presents frames."""
        with self.frame_watch() as watch:
            def presented():
                if not self.running():
                    raise HarnessError(f"program exited with {self.process.returncode} while frames were "
                                       f"awaited:\n{self.log()}")
                return watch.count() >= count

            wait_for(presented, timeout, f"{count} frames from the program")

    # Keys go through XTEST to the focused window, as a person would press them. key_down and
    # key_up return at once; hold, release and press return once the program has read the
    # change, which is what a test needs before it sends the next key or looks for an effect
    # that must not happen: a press and a release that reach the program between two of its
    # key reads are never seen.
    def key_down(self, key):
        self.session.x("xdotool", "keydown", key)

    def key_up(self, key):
        self.session.x("xdotool", "keyup", key)

    def tap(self, key):
        self.session.x("xdotool", "key", key)

    def hold(self, *keys):
        """Presses the keys and returns once the program has read them held."""
        for key in keys:
            self.key_down(key)
        self.wait_frames()

    def release(self, *keys):
        """Lets the keys go and returns once the program has read them released."""
        for key in keys:
            self.key_up(key)
        self.wait_frames()

    def press(self, *keys):
        """One press of the keys together that the program sees exactly once: held until read,
        then released until read."""
        self.hold(*keys)
        self.release(*keys)

    def activate(self):
        """Gives the window the input focus through the window manager."""
        self.session.activate(self.window)

    def minimise(self):
        self.session.x("xdotool", "windowminimize", "--sync", str(self.window))

    def screenshot(self):
        data = self.session.x_bytes("xwd", "-silent", "-id", str(self.window))
        return parse_xwd(data)

    def geometry(self):
        """The client area: x, y of its top-left on the screen, width, height."""
        info = self.session.x("xwininfo", "-id", str(self.window))

        def field(name):
            return int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))

        return {"x": field("Absolute upper-left X"), "y": field("Absolute upper-left Y"),
                "width": field("Width"), "height": field("Height")}

    def title(self):
        return self.session.x("xdotool", "getwindowname", str(self.window)).rstrip("\n")

    def property(self, name):
        return self.session.x("xprop", "-id", str(self.window), name)

    def frame_extents(self):
        """Left, right, top and bottom decoration sizes set by the window manager."""
        text = self.property("_NET_FRAME_EXTENTS")
        numbers = [int(n) for n in re.findall(r"\d+", text.split("=", 1)[-1])]
        return numbers if len(numbers) == 4 else [0, 0, 0, 0]

    def click_close_box(self):
        """Clicks the close button at the right end of openbox's title bar."""
        geometry = self.geometry()
        _left, right, top, _bottom = self.frame_extents()
        if top < 8:
            raise HarnessError("the window has no title bar to click")
        x = geometry["x"] + geometry["width"] + right - 9
        y = geometry["y"] - top // 2
        self.session.x("xdotool", "mousemove", "--sync", str(x), str(y))
        self.session.x("xdotool", "click", "1")

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        # utime and stime, fields 14 and 15 of the line, in clock ticks.
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def cpu_percent(self, interval=2.0):
        """Share of one core the process used over the next `interval` seconds."""
        start_cpu, start = self.cpu_seconds(), time.monotonic()
        time.sleep(interval)  # the measuring interval itself
        return 100.0 * (self.cpu_seconds() - start_cpu) / (time.monotonic() - start)


class Session:
    """A private X display with a window manager; `with Session() as s:` tears it all down."""

    def __init__(self, copy_sheet=True, window_manager=True, focus_new=True, screen="1024x768x24"):
        self.copy_sheet = copy_sheet
        self.window_manager = window_manager
        self.focus_new = focus_new  # False: openbox maps new windows without the focus
        self.screen = screen  # Xvfb's screen, WIDTHxHEIGHTxDEPTH: larger for a larger window
        self.binary = os.environ.get("PATTERNBED_BIN", "")
        self.assets = os.environ.get("PATTERNBED_ASSETS", "")
        self.children = []  # every process started, ended in reverse order
        self.programs = []
        self.other_window = None

    def __enter__(self):
        if not os.access(self.binary, os.X_OK):
            raise HarnessError(f"PATTERNBED_BIN is not an executable: {self.binary!r}")
        self.root = tempfile.mkdtemp(prefix="patternbed-window-")
        try:
            self._start_display()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *_):
        for process in reversed(self.children):
            if process.poll() is None:
                process.kill()
            try:
                process.wait(WAIT)
            except subprocess.TimeoutExpired:
                pass
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def _spawn(self, command, env=None, cwd=None, stdout=subprocess.DEVNULL, pass_fds=()):
        process = subprocess.Popen(command, env=env or self.env, cwd=cwd or self.root, stdin=subprocess.DEVNULL,
                                   stdout=stdout, stderr=subprocess.STDOUT if stdout != subprocess.DEVNULL
                                   else subprocess.DEVNULL, pass_fds=pass_fds, preexec_fn=_prepare_child)
        self.children.append(process)
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        server = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                              "-nolisten", "tcp", "-noreset"], env=dict(os.environ), pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            raise HarnessError(f"Xvfb did not report a display (exit {server.poll()})")
        runtime = os.path.join(self.root, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, DISPLAY=f":{number}", XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(self.root, "config"))
        self.env.pop("WAYLAND_DISPLAY", None)
        # A session bus that is not there: with none named at all, SDL's D-Bus client forks
        # to autolaunch one (dbus-launch, not installed), and that short-lived child would
        # count as one of the program's own.
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={os.path.join(runtime, 'no-bus')}"
        # Sanitizer builds: leaks inside system libraries are listed in tests/lsan.supp.
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsan.supp")
        if os.path.exists(suppressions) and "suppressions=" not in self.env.get("LSAN_OPTIONS", ""):
            options = self.env.get("LSAN_OPTIONS", "")
            self.env["LSAN_OPTIONS"] = f"{options}:suppressions={os.path.abspath(suppressions)}".lstrip(":")
        if self.window_manager:
            self._write_openbox_config()
            self._spawn(["openbox", "--sm-disable"])
            self._wait_window_manager()
        self.x("setxkbmap", "us")

    def _wait_window_manager(self):
        """Waits until openbox answers requests, not merely until it has claimed the display.
        Openbox names itself on the root window early in its start-up, and what reaches it between
        then and its event loop (a new window's map request, a keyboard map change) can sit unread
        in its own queue until some later event arrives: a window mapped then stays unmapped for
        good. So the session asks for one desktop, again and again, until the answer shows; each
        request is a fresh event that also wakes openbox to whatever waited before it."""
        wait_for(lambda: "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
                 message="openbox to manage the display")

        def answered():
            self.x("xdotool", "set_num_desktops", "1")
            return wait_until(lambda: self.x("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS", check=False)
                              .strip().endswith("= 1"), 0.5)

        wait_for(answered, message="openbox to answer a request for one desktop", interval=0.0)

    def _write_openbox_config(self):
        # Openbox's default settings, except that minimising and restoring are not animated:
        # while the frame animates, the window cannot be read back (X reports BadMatch).
        with open("/etc/xdg/openbox/rc.xml") as default:
            settings = default.read().replace("<animateIconify>yes</animateIconify>",
                                              "<animateIconify>no</animateIconify>")
        if not self.focus_new:
            settings = settings.replace("<focusNew>yes</focusNew>", "<focusNew>no</focusNew>")
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "openbox")
        os.makedirs(folder)
        with open(os.path.join(folder, "rc.xml"), "w") as config:
            config.write(settings)

    def describe(self, program):
        """What a test that waited in vain should report: who runs and which windows exist."""
        alive = {" ".join(p.args): p.poll() is None for p in self.children}
        named = self.x("xdotool", "search", "--pid", str(program.pid), check=False).split()
        states = {w: re.search(r"Map State: (\w+)", self.x("xwininfo", "-id", w, check=False)) for w in named}
        try:
            with open(f"/proc/{program.pid}/wchan") as wchan:
                waiting_in = wchan.read()
        except OSError:
            waiting_in = "?"
        return (f"processes running: {alive}\nwindows of process {program.pid}: "
                f"{ {w: m.group(1) if m else '?' for w, m in states.items()} }\n"
                f"program waits in kernel function {waiting_in!r}\nprogram output:\n{program.log()}")

    def x(self, *command, check=True):
        """Runs an X tool on this display and returns its standard output as text."""
        return self.x_bytes(*command, check=check).decode(errors="replace")

    def x_bytes(self, *command, check=True):
        result = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=WAIT)
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(command)} failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace')}")
        return result.stdout

    def launch(self, wait_window=True, env=None):
        """Starts a copy in a fresh working directory holding the sprite sheet (if any)."""
        workdir = tempfile.mkdtemp(prefix="run-", dir=self.root)
        sheet = os.path.join(self.assets, SHEET)
        if self.copy_sheet and os.path.isfile(sheet):
            shutil.copy(sheet, workdir)
        log_path = os.path.join(workdir, "program.log")
        with open(log_path, "wb") as log:
            process = self._spawn([self.binary], env=dict(self.env, **(env or {})), cwd=workdir, stdout=log)
        program = Program(self, process, workdir, log_path)
        self.programs.append(program)
        if wait_window:
            program.wait_window()
        return program

    def active_window(self):
        """The window with the input focus (as the window manager reports it, if any)."""
        query = "getactivewindow" if self.window_manager else "getwindowfocus"
        text = self.x("xdotool", query, check=False).strip()
        return int(text) if text.isdigit() else None

    def viewable(self, window):
        return "Map State: IsViewable" in self.x("xwininfo", "-id", str(window), check=False)

    def activate(self, window):
        """Brings the window to the front with the focus, restoring it if minimised."""
        if self.window_manager:
            self.x("xdotool", "windowactivate", "--sync", str(window))
        else:
            self.x("xdotool", "windowmap", "--sync", str(window))
            self.x("xdotool", "windowfocus", "--sync", str(window))
        wait_for(lambda: self.active_window() == window and self.viewable(window),
                 message=f"window {window} to be shown with the focus")

    def focus_other(self):
        """Moves the focus to another window (an xlogo beside the program's window)."""
        if self.other_window is None:
            self._spawn(["xlogo", "-geometry", "100x100+0+0"])
            found = wait_for(lambda: self.x("xdotool", "search", "--onlyvisible", "--class", "xlogo",
                                            check=False).split(), message="the xlogo window")
            self.other_window = int(found[0])
        self.activate(self.other_window)
