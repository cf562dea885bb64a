"""A tablet on a real X server: Xorg with the dummy video driver and two
devices of the xtablet input driver, a stylus and an eraser, moved by pen
scripts.

    with XTablet() as tablet:            # Xorg on a free display, ready
        os.environ["DISPLAY"] = tablet.display
        x, y = device_point(300, 200)    # counts that put the pointer on pixel (300, 200)
        tablet.play(f"stylus in {x} {y}\\nmove {x} {y} 600\\ndown 1\\nwait 5\\nup 1\\nout")

Pen scripts: one step a line, `#` starts a comment, numbers are device
counts (see the constants below and device_point):

    stylus in X Y [PRESSURE [TILTX TILTY]]   the stylus comes into proximity there
    eraser in X Y [PRESSURE [TILTX TILTY]]   the eraser does
    move X Y [PRESSURE [TILTX TILTY]]        the tool in proximity moves
    down N / up N                            button N (1 the tip, 2 and 3 the side buttons)
    out                                      the tool leaves proximity
    wait MS                                  a pause of MS milliseconds

Omitted pressure and tilt are 0. Steps run as fast as the X server takes
them; `wait` is the only pause. play() returns when the driver has read
every step; the next script goes on from there (a tool left in proximity
can move on without a new `in`).

Monitors: XTablet(monitors=[(1920, 1080, 0, 0), (1280, 1024, 1920, 0)])
places the dummy video driver's outputs with xrandr, each (width, height,
x, y) in X screen pixels, the first the primary; the X screen grows to
cover them all, and the tools' axes with it (tablet.screen, and
device_point(x, y, tablet.screen)).
"""

import fcntl
import os
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
# Folder holding input/xtablet_drv.so, as built by scripts/build.
MODULES = Path(os.environ.get("XTABLET_MODULES", REPO / "build" / "native" / "xtablet" / "modules"))
XORG_MODULES = "/usr/lib/xorg/modules"

# The screen without a monitor layout: as large as the Wine virtual desktop
# of the tests.
SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768
# The dummy video driver's outputs, DUMMY0 to DUMMY15: one monitor each.
OUTPUTS = 16
VIDEO_RAM = 16384   # kilobytes, enough for the screen without a layout
# Both tools' axes: a tablet of 200 x 150 mm at 100000 counts per metre
# (0.01 mm a count), 1024 pressure levels, tilt -64..63 degrees as most
# tablet drivers report it.
MAX_X, MAX_Y = 20000, 15000
RESOLUTION = 100000
MAX_PRESSURE = 1023
MIN_TILT, MAX_TILT = -64, 63
BUTTONS = 3   # 1 the tip, 2 the lower and 3 the upper side button
# The device names: Wine takes a device whose name holds "stylus" as the pen
# and one whose name holds "eraser" as the eraser.
TOOLS = {"stylus": "xtablet stylus", "eraser": "xtablet eraser"}

START_TIME_LIMIT = 10   # seconds for Xorg to open its display, a safety net only
DRAIN_TIME_LIMIT = 10   # seconds for the driver to read a script's steps


class XTabletError(RuntimeError):
    """The X server could not be started; the message is one line that says
    why and what to do."""


def device_point(x, y, screen=(SCREEN_WIDTH, SCREEN_HEIGHT)):
    """Device counts (X, Y) that put the pointer on pixel (x, y) of an X
    screen of size `screen` (width, height): the middle of the counts the X
    server maps to that pixel. The server scales an absolute axis min..max
    onto the whole screen as pixel = floor(count * SCREEN / (max - min + 1))."""
    def count(pixel, screen, maximum):
        if not 0 <= pixel < screen:
            raise ValueError(f"pixel {pixel} is off the screen (0..{screen - 1})")
        first = -(-pixel * (maximum + 1) // screen)
        last = -(-(pixel + 1) * (maximum + 1) // screen) - 1
        return (first + last) // 2
    return count(x, screen[0], MAX_X), count(y, screen[1], MAX_Y)


def screen_pixel(x, y, screen=(SCREEN_WIDTH, SCREEN_HEIGHT)):
    """The pixel of an X screen of size `screen` where the X server puts the
    pointer for device counts (x, y) (before it keeps the pointer on a
    monitor: see screen_size)."""
    return x * screen[0] // (MAX_X + 1), y * screen[1] // (MAX_Y + 1)


def screen_size(monitors):
    """The size (width, height) of the X screen that holds these monitors,
    each (width, height, x, y): from 0, 0 to the right and lower edges of the
    farthest. Raises ValueError for a layout the dummy video driver cannot
    show: no monitor or more than it has outputs, a size that is not
    positive, a position left of or above the screen. Parts of the screen
    that no monitor shows are out of the pointer's reach: the X server keeps
    it on the monitor it was on, at that monitor's edge."""
    if not 1 <= len(monitors) <= OUTPUTS:
        raise ValueError(f"{len(monitors)} monitors: the dummy video driver has 1 to {OUTPUTS}")
    for monitor in monitors:
        if len(monitor) != 4 or not all(isinstance(value, int) for value in monitor):
            raise ValueError(f"monitor {monitor!r}: (width, height, x, y) in whole pixels expected")
        width, height, x, y = monitor
        if width <= 0 or height <= 0 or x < 0 or y < 0:
            raise ValueError(f"monitor {monitor!r}: a positive size at a position from 0, 0 expected")
    return max(x + width for width, _, x, _ in monitors), max(y + height for _, height, _, y in monitors)


def _modeline(width, height):
    """An xrandr mode of this size at 60 Hz: clock (MHz) and timings. The
    dummy video driver takes any; Wine reads only the size."""
    total_width, total_height = width + 160, height + 30
    return [f"{total_width * total_height * 60 / 1e6:.2f}", str(width), str(width + 48), str(width + 80),
            str(total_width), str(height), str(height + 3), str(height + 8), str(total_height), "+hsync", "+vsync"]


def parse_script(script, tool=None):
    """The steps of a pen script as (tool, driver command) and ("wait", ms)
    pairs, and the tool in proximity after them; `tool` is the one in
    proximity before. Raises ValueError naming the line of a step it cannot
    read."""
    steps = []
    for number, raw in enumerate(script.splitlines(), 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] not in (*TOOLS, "move", "down", "up", "out", "wait"):
            raise ValueError(f"pen script line {number}: cannot read: {raw.strip()}")
        comes_in = words[0] in TOOLS and words[1:2] == ["in"]
        try:
            values = [int(word) for word in words[2 if comes_in else 1:]]
        except ValueError:
            raise ValueError(f"pen script line {number}: numbers expected: {raw.strip()}") from None
        # X Y, with pressure, or with pressure and tilt; what is left out is 0.
        is_state = 2 <= len(values) <= 5 and len(values) != 4
        state = " ".join(map(str, (values + [0, 0, 0])[:5]))
        if comes_in and is_state:
            tool = words[0]
            steps += [(tool, f"proximity in {state}"), (tool, f"motion {state}")]
        elif tool is None and words[0] in ("move", "down", "up", "out"):
            raise ValueError(f"pen script line {number}: no tool in proximity: {raw.strip()}")
        elif words[0] == "move" and is_state:
            steps.append((tool, f"motion {state}"))
        elif words[0] in ("down", "up") and len(values) == 1 and 1 <= values[0] <= BUTTONS:
            steps.append((tool, f"button {values[0]} {words[0]}"))
        elif words == ["out"]:
            steps.append((tool, "proximity out"))
            tool = None
        elif words[0] == "wait" and len(values) == 1 and values[0] >= 0:
            steps.append(("wait", values[0]))
        else:
            raise ValueError(f"pen script line {number}: cannot read: {raw.strip()}")
    return steps, tool


def _config(folder, screen):
    devices = "".join(f"""
Section "InputDevice"
  Identifier "{name}"
  Driver "xtablet"
  Option "Tool" "{tool}"
  Option "Fifo" "{folder / (tool + '.fifo')}"
  Option "MaxX" "{MAX_X}"
  Option "MaxY" "{MAX_Y}"
  Option "Resolution" "{RESOLUTION}"
  Option "MaxPressure" "{MAX_PRESSURE}"
  Option "MinTilt" "{MIN_TILT}"
  Option "MaxTilt" "{MAX_TILT}"
EndSection
""" for tool, name in TOOLS.items())
    layout = "".join(f'  InputDevice "{name}" "SendCoreEvents"\n' for name in TOOLS.values())
    # The driver refuses a screen whose 4 bytes a pixel take all its memory.
    video_ram = max(VIDEO_RAM, screen[0] * screen[1] * 4 // 1024 + 1)
    return f"""Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AllowEmptyInput" "true"
EndSection
Section "Device"
  Identifier "video"
  Driver "dummy"
  VideoRam {video_ram}
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "video"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "{SCREEN_WIDTH}x{SCREEN_HEIGHT}"
    Virtual {SCREEN_WIDTH} {SCREEN_HEIGHT}
  EndSubSection
EndSection
{devices}
Section "ServerLayout"
  Identifier "layout"
  Screen "screen"
{layout}EndSection
"""


# Errors every such server logs: no system bus, no default mouse and keyboard.
HARMLESS_ERRORS = ("dbus", '"mouse"', '"kbd"', '"libinput"', "`mouse'", "`kbd'")


def _first_error(log):
    """The error of an Xorg log that says most: the first about xtablet, else
    the first other than those every such server logs; None if none."""
    try:
        errors = [line.split("(EE)", 1)[1].strip() for line in log.read_text(errors="replace").splitlines()
                  if "(EE)" in line and not any(harmless in line for harmless in HARMLESS_ERRORS)]
    except OSError:
        return None
    return next((error for error in errors if "xtablet" in error), errors[0] if errors else None)


class XTablet:
    """Xorg with the stylus and the eraser on a free display, for a `with`
    block: `display` (":N") and `play(script)` inside it; on exit the server
    is ended by its PID and its folder removed.

    folder: where the configuration, the log (xorg.log) and the FIFOs go;
    a new temporary folder (removed on exit) when None. When Xorg does not
    start, the error names a copy of its log outside the folder.

    monitors: None for one screen of SCREEN_WIDTH x SCREEN_HEIGHT, or the
    monitors as (width, height, x, y), the first the primary: the dummy
    video driver's outputs DUMMY0, DUMMY1, ... placed so by xrandr, the X
    screen as large as screen_size says (`screen`). The tools' axes cover
    the whole X screen whatever its size, as the X server maps every
    absolute device (no transformation matrix): the same counts, stretched
    over the grown screen."""

    def __init__(self, folder=None, monitors=None):
        self.monitors = None if monitors is None else [tuple(monitor) for monitor in monitors]
        self.screen = (SCREEN_WIDTH, SCREEN_HEIGHT) if monitors is None else screen_size(self.monitors)
        self.own_folder = folder is None
        self.folder = Path(folder) if folder is not None else None
        self.display = None
        self.process = None
        self.log = None
        self.fifos = {}
        self.tool = None      # the tool in proximity after the scripts played so far

    def __enter__(self):
        if self.own_folder:
            self.folder = Path(tempfile.mkdtemp(prefix="xtablet-"))
        try:
            self._start()
        except XTabletError as error:
            message = self._keep_log(str(error))
            self.__exit__(None, None, None)
            raise XTabletError(message) from None
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _keep_log(self, message):
        """The message with Xorg's log replaced by a copy outside the folder:
        the folder may go on exit, the log the message points to must stay."""
        if self.log is None or not self.log.exists() or str(self.log) not in message:
            return message
        handle, kept = tempfile.mkstemp(prefix="xtablet-", suffix="-xorg.log")
        os.close(handle)
        shutil.copy(self.log, kept)
        return message.replace(str(self.log), kept)

    def _start(self):
        module = MODULES / "input" / "xtablet_drv.so"
        programs = [("Xorg", "xserver-xorg-core"), ("xinput", "xinput")]
        if self.monitors is not None:
            programs.append(("xrandr", "x11-xserver-utils"))
        for program, package in programs:
            if shutil.which(program) is None:
                raise XTabletError(f"{program} is not installed: run scripts/setup ({package})")
        if not module.exists():
            raise XTabletError(f"{module} is missing: run scripts/build")
        if os.geteuid() != 0:
            raise XTabletError("Xorg with the xtablet driver must run as root: run the tests as root")
        for tool in TOOLS:
            path = self.folder / f"{tool}.fifo"
            os.mkfifo(path)
            # Read-write, so that opening never waits for the server's end.
            self.fifos[tool] = os.open(path, os.O_RDWR | os.O_CLOEXEC)
        config = self.folder / "xorg.conf"
        config.write_text(_config(self.folder, self.screen))
        self.log = self.folder / "xorg.log"
        read_end, write_end = os.pipe()
        with open(self.folder / "xorg-output.txt", "wb") as output:
            self.process = subprocess.Popen(
                ["Xorg", "-displayfd", str(write_end), "-config", str(config),
                 "-modulepath", f"{MODULES},{XORG_MODULES}", "-noreset", "-nolisten", "tcp",
                 "-novtswitch", "-sharevts", "-logfile", str(self.log)],
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                pass_fds=(write_end,), cwd=self.folder, start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + START_TIME_LIMIT
        try:
            # Xorg writes the display number once it accepts clients.
            while not number.endswith(b"\n") and self.process.poll() is None and time.monotonic() < deadline:
                if select.select([read_end], [], [], 0.05)[0]:
                    number += os.read(read_end, 16)
        finally:
            os.close(read_end)
        number = number.decode().strip()
        if not number:
            status = self.process.poll()
            self._end_server()
            why = _first_error(self.log) or (f"exit status {status}" if status is not None else
                                             f"no display after {START_TIME_LIMIT} s")
            raise XTabletError(f"Xorg did not start ({why}): see {self.log}")
        self.display = ":" + number
        # Xorg starts without the devices whose driver fails.
        try:
            listed = subprocess.run(["xinput", "list", "--name-only"], env=dict(os.environ, DISPLAY=self.display),
                                    capture_output=True, text=True, timeout=START_TIME_LIMIT).stdout.splitlines()
        except subprocess.TimeoutExpired:
            self._end_server()
            raise XTabletError(f"Xorg does not answer xinput within {START_TIME_LIMIT} s: see {self.log}") from None
        missing = [name for name in TOOLS.values() if name not in listed]
        if missing:
            self._end_server()
            why = _first_error(self.log) or "no error logged"
            raise XTabletError(f"Xorg started without {' and '.join(missing)} ({why}): see {self.log}")
        if self.monitors is not None:
            self._place_monitors()

    def _xrandr(self, *args):
        """Runs xrandr on the server; answers its output. Its failure ends the
        server with an XTabletError naming the first line xrandr wrote."""
        try:
            done = subprocess.run(["xrandr", *args], env=dict(os.environ, DISPLAY=self.display),
                                  capture_output=True, text=True, timeout=START_TIME_LIMIT)
        except subprocess.TimeoutExpired:
            self._end_server()
            raise XTabletError(f"Xorg does not answer xrandr within {START_TIME_LIMIT} s: see {self.log}") from None
        if done.returncode != 0:
            self._end_server()
            why = next(iter(done.stderr.strip().splitlines()), f"exit status {done.returncode}")
            raise XTabletError(f"xrandr could not place the monitors {self.monitors} ({why}): see {self.log}")
        return done.stdout

    def _place_monitors(self):
        """Gives output DUMMYn the n-th monitor's size and position (the
        first the primary) on a screen of self.screen, then checks that a
        plain xrandr query lists them so: Wine reads the monitors from that
        query's answers, and may see the old layout until one has run."""
        sizes = sorted({(width, height) for width, height, _, _ in self.monitors})
        for width, height in sizes:
            self._xrandr("--newmode", f"xtablet-{width}x{height}", *_modeline(width, height))
        modes = []
        layout = ["--fb", f"{self.screen[0]}x{self.screen[1]}"]
        expected = []
        for output, (width, height, x, y) in enumerate(self.monitors):
            mode = f"xtablet-{width}x{height}"
            modes += ["--addmode", f"DUMMY{output}", mode]
            layout += ["--output", f"DUMMY{output}", "--mode", mode, "--pos", f"{x}x{y}"]
            layout += ["--primary"] if output == 0 else []
            expected.append(f"DUMMY{output} connected {'primary ' if output == 0 else ''}{width}x{height}+{x}+{y} ")
        self._xrandr(*modes)
        self._xrandr(*layout)
        listed = self._xrandr()
        missing = [line.strip() for line in expected if not any(row.startswith(line) for row in listed.splitlines())]
        current = f"current {self.screen[0]} x {self.screen[1]},"
        if missing or current not in listed:
            self._end_server()
            raise XTabletError(f"xrandr does not list {'; '.join(missing) or current.rstrip(',')} after placing "
                               f"the monitors {self.monitors}: see {self.log}")

    def _end_server(self):
        """Ends Xorg by its PID (it then writes the rest of its log)."""
        if self.process is not None:
            if self.process.poll() is None:
                self.process.terminate()
                try:
                    self.process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            self.process = None

    def __exit__(self, error_type, error, traceback):
        self._end_server()
        for fd in self.fifos.values():
            os.close(fd)
        self.fifos = {}
        if self.own_folder and self.folder is not None:
            shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def play(self, script):
        """Plays a pen script (see the module's description), going on from
        where the scripts before left the tools; returns when the driver has
        read its last step."""
        steps, self.tool = parse_script(script, self.tool)
        current = None
        for tool, what in steps:
            if tool == "wait":
                self._drain()
                time.sleep(what / 1000)
                continue
            if tool != current:
                # The tools read their FIFOs independently: the steps of one
                # reach the server only after the other's are read.
                self._drain()
                current = tool
            os.write(self.fifos[tool], (what + "\n").encode())
        self._drain()

    def lift(self):
        """Releases every button of both tools and takes the tool in
        proximity out: the pen as a script finds it at first, whatever the
        scripts before left. (The X server ignores releases of buttons that
        are not held.)"""
        for tool in TOOLS:
            for button in range(1, BUTTONS + 1):
                os.write(self.fifos[tool], f"button {button} up\n".encode())
            self._drain()
        if self.tool is not None:
            os.write(self.fifos[self.tool], b"proximity out\n")
            self.tool = None
        self._drain()

    def _drain(self):
        """Waits until the driver has read everything written to the FIFOs."""
        deadline = time.monotonic() + DRAIN_TIME_LIMIT
        for fd in self.fifos.values():
            while _pending(fd):
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise XTabletError(f"the xtablet driver stopped reading its FIFO: see {self.log}")
                time.sleep(0.0005)


def _pending(fd):
    """Bytes written to a FIFO and not yet read."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
