"""End-to-end harness: runs the Windows build of tabtest (32- or 64-bit, by
TABTEST_BITS) under Wine on a private X server, with the simulated tablet
driver or Wine's own, and looks at it through probe.exe.

One WineSession per test module: its own temporary folder, Xvfb, copy of the
cached Wine prefix and wineserver. Each program run gets a sub-folder with the
program, the driver variant, the scenario file and the driver's log.

    session = unittest.enterModuleContext(WineSession())   # in setUpModule
    r = session.run(scenario="info 1 1 text Hello",
                    probe=["wait-dialog", "dump", "click 1", "wait-gone"])
    r.text(1000), r.boxes, r.controls, r.log, r.calls("WTInfoA"), r.exit_code

tabreport.exe as a double-click starts it, with a console of its own (see
ConsoleRun):

    with ConsoleRun(session, scenario="...", unwritable=("Desktop",)) as run:
        run.probe_pen(["wait-dialog", "key escape", "wait-gone"])
        lines = run.wait_console("Press Enter to close this window.")
        run.press_enter()    # answers the exit status

For pen tests the program keeps running between probe steps:

    with session.start(scenario="waitfile go\\npen 10 20") as app:
        app.probe(["wait-dialog"])
        app.touch("go")
        app.probe(["wait-text 1011 10"])
        app.probe(["click 1", "wait-gone"])

Against Wine's own driver, on Xorg with a stylus and an eraser (xtablet):

    session = unittest.enterModuleContext(WineSession(tablet=True))
    with session.start(driver="wine") as app:
        app.probe(["wait-dialog", "dump"])
        session.tablet.play("stylus in 5000 4000\nmove 5100 4000\nout")
        app.close_by_pointer()

Probe commands are strings: "wait-text ID TEXT" takes the rest of the string
as TEXT (spaces included), so does "--window TITLE" for TITLE; every other
command is split at spaces. Options
of probe.exe ("--keep-boxes", "--timeout MS") go first in the list.
"""

import fcntl
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "xtablet"))
import xtablet  # noqa: E402  (its folder is put on the path just above)
# The bitness under test: 32 (build/win32, the 32-bit Wine loader) or 64
# (build/win64, the 64-bit loader). /usr/bin/wine would start the 32-bit
# loader for both, so each bitness names its loader.
BITS = int(os.environ.get("TABTEST_BITS", "32"))
if BITS not in (32, 64):
    raise RuntimeError(f"TABTEST_BITS={BITS}: 32 or 64")
WIN_DIR = Path(os.environ.get("TABTEST_WIN_DIR", REPO / "build" / f"win{BITS}"))
WINE = f"/usr/lib/wine/wine{'' if BITS == 32 else '64'}"
# The simulated driver's context handles: the 64-bit driver sets high bits.
HANDLE_HIGH_BITS = 0xA5A5 << 32 if BITS == 64 else 0
# One cached prefix per bitness: a prefix made by one loader is never used by the other.
PREFIX_CACHE = Path(os.environ.get("TABTEST_WINE_CACHE", REPO / "build" / "native" / "wine")) / f"prefix-win{BITS}"

DRIVERS = ("standard", "basic", "renamed", "misnumbered", "infoonly")
# The driver option for Wine's own wintab32 (override wintab32=b).
WINE_DRIVER = "wine"
LOCALES = {"en": "en_US.UTF-8", "de": "de_DE.UTF-8"}
NO_MONO_GECKO = "mscoree,mshtml="
SCREEN = "1024x768"
PROBE_TIME_LIMIT = 120   # seconds for one probe.exe call, a safety net only
CLICK_TRIES = 3          # pointer clicks on OK before closing is given up
CLICK_TAKEN_WITHIN = 1000  # milliseconds for the dialog to go after one click
END_TIME_LIMIT = 15      # seconds for the program to end after the last probe step
REPORT_TIME_LIMIT = 120  # seconds for a tabreport.exe run, a safety net only
PEN_TEST_TITLE = "Pen test - tabreport"
PEN_TEST_CANVAS = 110    # the control of the pen test window that draws the strokes
# The simulated tablet's default system context maps its tablet area, 15201 x
# 9501 counts from 0, onto the whole screen (simtab/README.md).
SIMTAB_TABLET = (15201, 9501)
SIMTAB_SCREEN_AREA = (0, 0, 1024, 768)
# The user's folders that tabreport saves a report in, in the order it tries them.
USER_FOLDERS = ("Desktop", "Documents", "Temp")
CONSOLE_WIDTH = 80       # columns of a new console window
KEY_TRIES = 3            # Enter typed into a console before giving up
KEY_TAKEN_WITHIN = 2     # seconds for the program to end after one Enter

_TOKEN = re.compile(r'([\w-]+)=("(?:[^"\\]|\\.)*"|\S+)|("(?:[^"\\]|\\.)*")|(\S+)')
_ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]{2}|.)')


def windows_path(path):
    """The path as a Windows program under Wine sees it (drive Z: is /)."""
    return "Z:" + str(path).replace("/", "\\")


def _unquote(text):
    simple = {"n": "\n", "r": "\r", "t": "\t"}
    return _ESCAPE.sub(lambda m: chr(int(m[1][1:], 16)) if len(m[1]) == 3 and m[1][0] == "x"
                       else simple.get(m[1], m[1]), text[1:-1])


def _value(text):
    if text.startswith('"'):
        return _unquote(text)
    try:
        return int(text, 0)
    except ValueError:
        pass
    if re.fullmatch(r"-?\d+(,-?\d+)+", text):
        return tuple(int(part) for part in text.split(","))
    return text


def parse_line(line):
    """Splits `word key=value ... "text" bare ...` into (word, fields, bare):
    quoted values unescaped, numbers (decimal or 0x) as int, `X,Y` as a tuple;
    keys with `-` get `_`; a quoted string without key is field "text"."""
    word, _, rest = line.partition(" ")
    fields, bare = {}, []
    for key, value, quoted, other in _TOKEN.findall(rest):
        if key:
            fields[key.replace("-", "_")] = _value(value)
        elif quoted:
            fields["text"] = _unquote(quoted)
        else:
            bare.append(_value(other))
    return word, fields, bare


# Where a reviewed report names the run folder of the program and its driver.
REVIEWED_FOLDER = r"C:\tabtest"


def _line_pattern(line):
    """An expected line as a pattern: each `*` stands for some text that is
    not a remark in parentheses."""
    return re.compile("(?!\\()(?:.+?)".join(re.escape(part) for part in line.split("*")) + "$")


def report_differences(expected, actual, folder=None):
    """The lines where a report differs from a reviewed one. An expected line
    with `*` matches wherever each `*` stands for some text that does not
    begin with "(" (a file's size or time, an answer Wine makes up from memory
    it never set; never "(no answer)" or another remark). The run folder's
    Windows path, where given, reads as REVIEWED_FOLDER."""
    if folder is not None:
        actual = [line.replace(windows_path(folder), REVIEWED_FOLDER) for line in actual]
    problems = []
    for number in range(max(len(expected), len(actual))):
        want = expected[number] if number < len(expected) else "(no line)"
        got = actual[number] if number < len(actual) else "(no line)"
        if want != got and not ("*" in want and _line_pattern(want).match(got)):
            problems.append(f"line {number + 1}: expected {want!r}, got {got!r}")
    return problems


def x_screen_pixel(x, y, tablet=None):
    """The X screen pixel of a point in Windows' screen coordinates. Windows
    puts the primary monitor's corner at 0, 0: with the session's tablet
    (session.tablet) when it has monitors placed, that is the first monitor's
    position on the X screen; otherwise the two are the same."""
    if tablet is None or tablet.monitors is None:
        return x, y
    return x + tablet.monitors[0][2], y + tablet.monitors[0][3]


def device_point_over(window, tablet=None):
    """xtablet device counts that put the pointer over the middle of a window,
    from its dump fields (x, y, w, h on screen); pass session.tablet in a
    session with monitors placed."""
    x, y = x_screen_pixel(window["x"] + window["w"] // 2, window["y"] + window["h"] // 2, tablet)
    screen = tablet.screen if tablet is not None else (xtablet.SCREEN_WIDTH, xtablet.SCREEN_HEIGHT)
    return xtablet.device_point(x, y, screen)


def tablet_point(x, y, screen=SIMTAB_SCREEN_AREA, tablet=SIMTAB_TABLET):
    """The simulated tablet's counts (a pen script's X and Y, and its packets')
    that a system context puts on screen pixel (x, y): the first count of that
    pixel. The tablet's Y grows upward, the screen's downward. screen: the
    system context's screen area (lcSysOrgX, lcSysOrgY, lcSysExtX, lcSysExtY)
    for its tablet area `tablet` from 0; by default simtab's built-in one."""
    left, top, width, height = screen
    from_top = -(-(y - top) * tablet[1] // height)
    return -(-(x - left) * tablet[0] // width), tablet[1] - 1 - from_top


class Pixels:
    """An area of the screen as the X server shows it: at(x, y) answers the
    pixel's (r, g, b), x and y counted from the area's top left."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel {x},{y} outside the area of {self.width}x{self.height}")
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def run_down(self, x, y, colour):
        """How many pixels of `colour` run down column x through (x, y)."""
        if self.at(x, y) != colour:
            return 0
        top = bottom = y
        while top > 0 and self.at(x, top - 1) == colour:
            top -= 1
        while bottom + 1 < self.height and self.at(x, bottom + 1) == colour:
            bottom += 1
        return bottom - top + 1


def grab(display, area):
    """The pixels of `area` (x, y, w, h on the screen) of X display `display`,
    from its root window (imagemagick's import): what a user sees there."""
    x, y, w, h = area
    done = subprocess.run(["import", "-display", display, "-window", "root", "-crop", f"{w}x{h}+{x}+{y}",
                           "+repage", "-depth", "8", "ppm:-"], capture_output=True, check=True)
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", done.stdout)
    width, height = int(header[1]), int(header[2])
    if (width, height) != (w, h) or len(done.stdout) != header.end() + 3 * w * h:
        raise RuntimeError(f"import gave {width}x{height} pixels for an area of {w}x{h}")
    return Pixels(w, h, done.stdout[header.end():])


def driver_log(folder):
    """The lines of the simulated driver's log in a run folder so far."""
    path = folder / "simtab.log"
    return path.read_text(encoding="utf-8", errors="replace").splitlines() if path.exists() else []


class Call:
    """One line of the driver log: `name args... -> result key=value...`."""

    def __init__(self, line):
        self.line = line
        self.name, self.fields, bare = parse_line(line)
        arrow = bare.index("->") if "->" in bare else len(bare)
        self.args = bare[:arrow]
        self.result = bare[arrow + 1] if arrow + 1 < len(bare) else None

    def __getitem__(self, key):
        return self.fields[key]

    def __repr__(self):
        return f"Call({self.line!r})"


class App:
    """One run of tabtest.exe: started by WineSession.start, looked at and
    operated with probe(), ended when the `with` block ends."""

    def __init__(self, session, folder, env, lang, args):
        self.session = session
        self.dir = folder
        self.lang = lang
        self.lines = []       # every probe output line, in order
        self.boxes = []       # message boxes seen: caption, text, owner, dialog_visible
        self.dialog = None    # last dump: caption, style, exstyle, class, base (X, Y)
        self.controls = []    # last dump: index, id, class, style, x, y, w, h, visible, text
        self.by_id = {}       # last dump's controls by id (the labels share id 65535)
        self.texts = {}       # latest text seen per control id (dump or wait-text)
        self.selections = {}  # latest selection seen per control id: (start, end)
        self.focus = None     # id of the focused control in the last dump
        self.visible = False  # the probe saw the dialog visible
        self.gone = False     # the probe saw the dialog gone
        self.exit_code = None
        self.process = session.spawn([WINE, "tabtest.exe", *args], env, folder)

    def __enter__(self):
        return self

    def __exit__(self, error_type, error, traceback):
        if error_type is not None:
            self._kill()
            return False
        try:
            self.exit_code = self.process.wait(timeout=END_TIME_LIMIT)
        except subprocess.TimeoutExpired:
            self._kill()
            raise AssertionError(f"tabtest.exe did not end within {END_TIME_LIMIT} s and was killed\n"
                                 + self.report()) from None
        return False

    def _kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def probe(self, commands):
        """Runs probe.exe with these commands; returns its output lines and
        adds what it saw to this object. A probe that times out or fails
        fails the test."""
        status, lines = self.session.probe(commands, self.lang)
        self.lines += lines
        for line in lines:
            self._take(line)
        if status != 0:
            raise AssertionError(f"probe {commands} failed with status {status}\n" + self.report())
        return lines

    def _take(self, line):
        word, fields, bare = parse_line(line)
        if word == "box":
            self.boxes.append(fields)
        elif word == "dialog" and bare == ["visible"]:
            self.visible = True
        elif word == "dialog":
            self.dialog = fields
            self.controls = []
        elif word == "control":
            self.controls.append(fields)
            self.by_id[fields["id"]] = fields
            self.texts[fields["id"]] = fields["text"]
        elif word == "focus":
            self.focus = fields.get("id")
        elif word == "text":
            self.texts[fields["id"]] = fields["text"]
        elif word == "selection":
            self.selections[fields["id"]] = (fields["start"], fields["end"])
        elif word == "gone":
            self.gone = True

    def text(self, control_id):
        """The latest text seen in the control (from dump or wait-text)."""
        return self.texts[control_id]

    def screen_point(self, control_id):
        """The screen pixel at the middle of a control, from the last dump."""
        control = self.by_id[control_id]
        client_x, client_y = self.dialog["client"]
        return client_x + control["x"] + control["w"] // 2, client_y + control["y"] + control["h"] // 2

    def click_pointer(self, control_id):
        """Clicks the control with the X pointer (xdotool), as a user does with
        a mouse; dumps the dialog first to find where the control is."""
        self.probe(["dump"])
        x, y = x_screen_pixel(*self.screen_point(control_id), self.session.tablet)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"],
                       env=dict(os.environ, DISPLAY=self.session.display), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)

    def close_by_pointer(self):
        """Closes the dialog with pointer clicks on OK, again when a click was
        not taken (the first click after pen input can be lost), and waits
        until it is gone. Returns how many clicks it took."""
        for tries in range(1, CLICK_TRIES + 1):
            self.click_pointer(1)
            status, lines = self.session.probe(["--timeout", str(CLICK_TAKEN_WITHIN), "wait-gone"], self.lang)
            if status == 0:
                self.lines += lines
                for line in lines:
                    self._take(line)
                return tries
        raise AssertionError(f"the dialog is still there after {CLICK_TRIES} clicks on OK\n" + self.report())

    def touch(self, name):
        """Creates an empty file in the run folder, e.g. for a `waitfile` step
        of the pen script (paths in the scenario are relative to this folder)."""
        (self.dir / name).touch()

    @property
    def log(self):
        """The driver log lines so far."""
        return driver_log(self.dir)

    def calls(self, name):
        """The driver log lines of this call or event, parsed."""
        return [Call(line) for line in self.log if line.split(" ", 1)[0] == name]

    def report(self):
        return ("probe output:\n  " + "\n  ".join(self.lines) +
                "\ndriver log:\n  " + "\n  ".join(self.log))


class PenRun:
    """One run of tabreport.exe --pen (by WineSession.start_report): probe()
    looks at its window, end() waits for it and reads its output."""

    def __init__(self, session, scenario="", driver="standard", args=("--pen", "20")):
        self.session = session
        self.dir, self.process = session.start_report(args, scenario, driver)
        self.probe_lines = []
        self.window = None    # last dump: caption, style, exstyle, class, x, y, w, h, client

    def probe(self, commands):
        """Runs probe.exe on the pen test window; answers its lines. A probe
        that times out or fails fails the test."""
        status, lines = self.session.probe([f"--window {PEN_TEST_TITLE}", *commands], "en")
        self.probe_lines += lines
        for word, fields, bare in map(parse_line, lines):
            if word == "dialog" and bare != ["visible"]:
                self.window = fields
        if status != 0:
            raise AssertionError(f"probe {commands} failed with status {status}: {lines}\n"
                                 + "\n".join(self.log[-30:]))
        return lines

    def controls(self):
        """The window's controls from a dump, in creation order: (id, text)."""
        return [(fields["id"], fields["text"]) for word, fields, _ in map(parse_line, self.probe(["dump"]))
                if word == "control"]

    def canvas(self):
        """Where the canvas's client area is on the screen: (x, y, w, h)."""
        for word, fields, _ in map(parse_line, self.probe([f"client {PEN_TEST_CANVAS}"])):
            if word == "client":
                return fields["x"], fields["y"], fields["w"], fields["h"]
        raise AssertionError("the probe did not say where the canvas is")

    def canvas_pixels(self):
        """The canvas's pixels as the screen shows them now."""
        return grab(self.session.display, self.canvas())

    def touch(self, name):
        """Creates an empty file in the run folder (for a `waitfile` step)."""
        (self.dir / name).touch()

    @property
    def log(self):
        """The driver log lines so far."""
        return driver_log(self.dir)

    def end(self):
        """Waits for the program; sets exit_code, lines (each checked to end
        in CR LF) and stderr."""
        self.exit_code = self.process.wait(timeout=REPORT_TIME_LIMIT)
        self.stderr = (self.dir / "stderr.txt").read_bytes()
        text = (self.dir / "stdout.txt").read_bytes().decode("ascii")
        lines = text.split("\r\n")
        if lines[-1] != "" or any("\n" in line or "\r" in line for line in lines):
            raise AssertionError(f"lines not ended by CR LF: {text[-300:]!r}")
        self.lines = lines[:-1]
        return self

    def summary(self):
        """The pen test's lines: from the empty line before "pen test" on."""
        start = self.lines.index("pen test") - 1
        return self.lines[start:]


class ConsoleRun:
    """One run of tabreport.exe (by default) as a double-click starts it:
    `wine start /wait`, which gives it a console window of its own. Its run
    folder (made as WineSession.prepare makes it) holds a Desktop, Documents
    and Temp folder of its own, which the prefix is pointed at (so nothing is
    written into the real home folder): `folders` names them otherwise
    ({"Desktop": "Σχέδια"}), `unwritable` ones are files instead of folders,
    `missing` ones do not exist. `command`: another program line to start
    (say, cmd /c with a redirection); `env`: more environment variables.
    Standard output and error go to the folder's output.txt. Leaving the
    `with` block ends a tabreport.exe still running, so that the next run's
    console is the only one."""

    def __init__(self, session, scenario="", driver="standard", command=("tabreport.exe",), folders=None,
                 unwritable=(), missing=(), env=None, file_size_limit=None):
        self.session = session
        self.dir, run_env = session.prepare(scenario, driver)
        shutil.copy(WIN_DIR / "tabreport.exe", self.dir)
        self.folders = {kind: self.dir / (folders or {}).get(kind, kind) for kind in USER_FOLDERS}
        for kind, path in self.folders.items():
            if kind in unwritable:
                path.write_bytes(b"")
            elif kind not in missing:
                path.mkdir()
        session.point_user_folders(*(windows_path(self.folders[kind]) for kind in USER_FOLDERS))
        run_env.update(env or {})
        self.process = session.spawn([WINE, "start", "/wait", *command], run_env, self.dir,
                                     preexec_fn=_file_size_limit(file_size_limit))

    def __enter__(self):
        return self

    def __exit__(self, error_type, error, traceback):
        if self.process.poll() is None:
            subprocess.run([WINE, "taskkill", "/f", "/im", "tabreport.exe"], env=self.session.env("en"),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.process.wait(timeout=END_TIME_LIMIT)
        return False

    def probe_pen(self, commands):
        """Runs probe.exe on the pen test window; a probe that fails fails
        the test."""
        status, lines = self.session.probe([f"--window {PEN_TEST_TITLE}", *commands], "en")
        if status != 0:
            raise AssertionError(f"probe {commands} failed with status {status}: {lines}\n" + self.output())
        return lines

    def wait_console(self, text):
        """Waits until a row of the program's console is exactly `text`;
        answers the console's rows, trailing spaces cut (a line longer than
        the console's CONSOLE_WIDTH takes several rows)."""
        status, lines = self.session.probe([f"wait-console tabreport.exe {text}"], "en")
        console = [parse_line(line)[1]["text"] for line in lines if line.startswith("console ")]
        if status != 0:
            raise AssertionError(f"no console line {text!r} (status {status}): {lines}\n" + self.output())
        return console

    def press_enter(self):
        """Types Enter into the console window with the X keyboard, as a
        user does, again when the program has not ended after it (a key
        typed just after another window closed can be lost); answers the
        exit status."""
        env = dict(os.environ, DISPLAY=self.session.display)
        for _ in range(KEY_TRIES):
            found = subprocess.run(["xdotool", "search", "--name", r"\\tabreport\.exe$"], env=env,
                                   capture_output=True, text=True).stdout.split()
            for command in (["windowfocus", *found[:1]], ["key", "Return"]):
                subprocess.run(["xdotool", *command], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                return self.process.wait(timeout=KEY_TAKEN_WITHIN)
            except subprocess.TimeoutExpired:
                pass
        raise AssertionError(f"the program still runs after Enter was typed {KEY_TRIES} times\n" + self.output())

    def end(self):
        """Waits for a program that ends by itself; answers the exit status."""
        return self.process.wait(timeout=REPORT_TIME_LIMIT)

    def output(self):
        return "output:\n" + (self.dir / "output.txt").read_text(errors="replace")


class WineSession:
    """A private X server and Wine prefix for the runs of one test module.

    tablet=True: the X server is Xorg with the xtablet stylus and eraser
    (session.tablet, an xtablet.XTablet: play(script)) instead of Xvfb, for
    runs with Wine's own driver (driver="wine").

    monitors (with tablet=True): the X server's monitors as (width, height,
    x, y), the first the primary (see xtablet.XTablet); the programs then run
    without Wine's virtual desktop, on the X screen itself, and see those
    monitors as Windows shows them: the primary at 0, 0."""

    def __init__(self, tablet=False, monitors=None):
        if monitors is not None and not tablet:
            raise ValueError("monitors are placed on the real X server: WineSession(tablet=True, monitors=...)")
        self.dir = None
        self.processes = []
        self.runs = 0
        self.with_tablet = tablet
        self.monitors = monitors
        self.tablet = None

    def __enter__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="tabtest-e2e-"))
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        for program in ("tabtest.exe", "probe.exe"):
            if not (WIN_DIR / program).exists():
                raise RuntimeError(f"{WIN_DIR / program} is missing: build it first (scripts/build)")
        # Without the glibc locale Wine quietly shows the English dialog.
        available = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
        missing = [name for name in LOCALES.values() if name.lower().replace("utf-8", "utf8") not in available]
        if missing:
            raise RuntimeError(f"locales {missing} are missing: run scripts/setup")
        if self.with_tablet:
            folder = self.dir / "xorg"
            folder.mkdir()
            try:
                self.tablet = xtablet.XTablet(folder, self.monitors).__enter__()
            except xtablet.XTabletError as error:
                # One line that says why and what to do (its Xorg log outlives
                # the session's folder), and the module fails.
                raise SystemExit(f"{Path(sys.argv[0]).name}: {error}") from None
            self.display = self.tablet.display
        else:
            self.display = self._start_xvfb()
        _ensure_prefix_cache(self.display)
        self.prefix = self.dir / "prefix"
        subprocess.run(["cp", "-a", str(PREFIX_CACHE), str(self.prefix)], check=True)
        if self.monitors is not None:
            _without_virtual_desktop(self.prefix)
        # A persistent wineserver and Wine's services, started by a neutral
        # command: every later Wine process of the session finds them running,
        # so no test's environment (say `comctl32=`) reaches explorer.exe.
        subprocess.run(["wineserver", "-p"], env=self.env("en"), check=True)
        status, lines = self.probe(["boxes"], "en")
        if status != 0:
            raise RuntimeError(f"probe.exe does not run under Wine (status {status}): {lines}")

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN + "x24",
                           "-nolisten", "tcp"], dict(os.environ), self.dir, pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError(f"Xvfb did not start (exit {xvfb.poll()})")
        return ":" + number

    def __exit__(self, error_type, error, traceback):
        if getattr(self, "prefix", None) and self.prefix.exists():
            # Ends every Wine process of the prefix, then waits for the
            # server itself, which writes the registry into the prefix.
            subprocess.run(["wineserver", "-k"], env=self.env("en"), stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env("en"), stderr=subprocess.DEVNULL)
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        if self.tablet is not None:
            self.tablet.__exit__(None, None, None)
        shutil.rmtree(self.dir, ignore_errors=True)
        return False

    def env(self, lang, overrides=""):
        """The environment of a Wine process in this session."""
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("LC_", "WINE", "SIMTAB_")) and key not in ("LANG", "LANGUAGE")}
        env.update(DISPLAY=self.display, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                   WINEDLLOVERRIDES=NO_MONO_GECKO + overrides, LANG=LOCALES[lang])
        return env

    def spawn(self, command, env, folder, **options):
        """Starts a process that the session ends at the latest on exit."""
        log = open(folder / "output.txt", "ab")
        process = subprocess.Popen(command, env=env, cwd=folder, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=subprocess.STDOUT, **options)
        log.close()
        self.processes.append(process)
        return process

    def probe(self, commands, lang):
        """Runs probe.exe with these commands; returns its exit status and
        output lines."""
        args = []
        for command in commands:
            if command.startswith(("wait-text ", "wait-console ")):
                args += command.split(" ", 2)
            elif command.startswith("--window "):
                args += command.split(" ", 1)
            else:
                args += command.split()
        # Output to a file, not a pipe: Wine processes that the call may start
        # (services, explorer.exe) keep a pipe open long after probe.exe ends.
        with tempfile.TemporaryFile(dir=self.dir) as output:
            done = subprocess.run([WINE, str(WIN_DIR / "probe.exe"), *args], env=self.env(lang),
                                  stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.DEVNULL,
                                  timeout=PROBE_TIME_LIMIT)
            output.seek(0)
            return done.returncode, output.read().decode("utf-8").splitlines()

    def start(self, scenario="", driver="standard", lang="en", comctl32=True, args=(), trace=""):
        """Starts tabtest.exe in a new run folder.

        scenario: the driver's scenario text (str is written in the program's
        ANSI code page, cp1252; bytes as they are); driver: one of DRIVERS,
        WINE_DRIVER for Wine's own wintab32 (nothing copied, the scenario
        unused), or None for no driver library at all; lang: "en" or "de";
        comctl32=False makes loading the common-controls library fail; args:
        extra program arguments; trace: Wine debug channels to turn on (WINEDEBUG, say
        "+loaddll"), their lines in the run's output.txt."""
        folder, env = self.prepare(scenario, driver, lang, comctl32)
        if trace:
            env["WINEDEBUG"] += "," + trace
        return App(self, folder, env, lang, args)

    def prepare(self, scenario="", driver="standard", lang="en", comctl32=True):
        """Makes a new run folder as start does, without starting anything;
        returns the folder and the environment for a Wine process run in it
        (for tools that start the program themselves, as the benchmarks do)."""
        if self.tablet is not None:
            # Each run finds the pen out of proximity, no button held.
            self.tablet.lift()
        self.runs += 1
        folder = self.dir / f"run{self.runs}"
        folder.mkdir()
        shutil.copy(WIN_DIR / "tabtest.exe", folder)
        if driver not in DRIVERS + (WINE_DRIVER, None):
            raise ValueError(f"unknown driver {driver!r}")
        if driver in DRIVERS:
            # With its time: two runs' reports name the same last write.
            shutil.copy2(WIN_DIR / "simtab" / driver / "Wintab32.dll", folder)
        scenario_file = folder / "scenario.txt"
        scenario_file.write_bytes(scenario if isinstance(scenario, bytes) else scenario.encode("cp1252"))

        overrides = {None: ";wintab32=", WINE_DRIVER: ";wintab32=b"}.get(driver, ";wintab32=n")
        if not comctl32:
            overrides += ";comctl32="
        env = self.env(lang, overrides)
        env.update(SIMTAB_SCENARIO=windows_path(scenario_file), SIMTAB_LOG=windows_path(folder / "simtab.log"))
        return folder, env

    def point_user_folders(self, desktop, documents, temp):
        """Points the prefix's Desktop, Documents and temporary folder (TEMP
        and TMP) at these Windows paths, for the programs started after."""
        def value(path):
            return '"' + path.replace("\\", "\\\\") + '"'
        text = ("Windows Registry Editor Version 5.00\n\n"
                "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders]\n"
                f'"Desktop"={value(desktop)}\n"Personal"={value(documents)}\n\n'
                f'[HKEY_CURRENT_USER\\Environment]\n"TEMP"={value(temp)}\n"TMP"={value(temp)}\n')
        with tempfile.NamedTemporaryFile(dir=self.dir, suffix=".reg", delete=False) as file:
            file.write(text.encode("utf-16"))
        subprocess.run([WINE, "reg", "import", windows_path(file.name)], env=self.env("en"), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.unlink(file.name)

    def start_report(self, args=(), scenario="", driver="standard", stdout=None, screen=None, environment=None,
                     ready=None, file_size_limit=None):
        """Starts tabreport.exe with these arguments in a new run folder (as
        prepare makes it); answers the folder and the process, which the
        session ends at the latest on exit. Standard output goes to the
        folder's stdout.txt (or the file `stdout`), standard error to its
        stderr.txt: files, not pipes, which Wine's services would keep open
        after the program ends.

        screen: (width, height) of a desktop of the run's own (Wine's
        `explorer /desktop=NAME,WxH`), the one monitor the program then sees;
        the process is then explorer's, whose exit status is always 0.
        environment: more environment variables (WINEPATH puts folders
        before the others of PATH). ready: called with the folder before the
        program starts, to change what lies in it. file_size_limit: the most
        bytes the program may write into a file (RLIMIT_FSIZE); a write
        beyond fails, as on a full disk."""
        folder, env = self.prepare(scenario, driver)
        shutil.copy(WIN_DIR / "tabreport.exe", folder)
        env.update(environment or {})
        if ready is not None:
            ready(folder)
        command = [WINE, "tabreport.exe", *args]
        if screen is not None:
            command[1:1] = ["explorer", f"/desktop={folder.name},{screen[0]}x{screen[1]}"]

        with open(stdout or folder / "stdout.txt", "wb") as out, open(folder / "stderr.txt", "wb") as err:
            process = subprocess.Popen(command, cwd=folder, env=env,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                       preexec_fn=_file_size_limit(file_size_limit))
        self.processes.append(process)
        return folder, process

    def run(self, probe, **options):
        """Starts the program (options as for start), runs the probe commands
        and waits for the program to end."""
        with self.start(**options) as app:
            app.probe(probe)
        return app


def _file_size_limit(size):
    """A preexec_fn that lets the process write at most `size` bytes into a
    file (RLIMIT_FSIZE, SIGXFSZ ignored): a write beyond fails, as on a full
    disk. None for no limit."""
    if size is None:
        return None

    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def _without_virtual_desktop(prefix):
    """Turns the virtual desktop of a copied prefix off (the Explorer key's
    Desktop value in user.reg, read by the wineserver when it starts): its
    programs then use the X screen and its monitors, as Wine on a Linux
    desktop does."""
    path = prefix / "user.reg"
    lines = path.read_text(encoding="latin-1").split("\n")
    section = None
    for number, line in enumerate(lines):
        if line.startswith("["):
            section = line.split("]", 1)[0] + "]"
        elif section == r"[Software\\Wine\\Explorer]" and line.startswith('"Desktop"='):
            del lines[number]
            path.write_text("\n".join(lines), encoding="latin-1")
            return
    raise RuntimeError(f"{path} names no virtual desktop to turn off: remove {PREFIX_CACHE} and run again")


def _ensure_prefix_cache(display):
    """Creates the cached Wine prefix once per build tree (under a file lock,
    so that parallel test modules wait for one another).

    Its programs run in a virtual desktop as large as the X screen: windows get
    Wine's own frame and caption, as on Windows, and closing a window is quick
    (on a bare X server Wine waits 2 s per closed top-level window for a window
    manager that is not there)."""
    PREFIX_CACHE.parent.mkdir(parents=True, exist_ok=True)
    with open(str(PREFIX_CACHE) + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if PREFIX_CACHE.exists():
            return
        building = Path(f"{PREFIX_CACHE}.new")
        shutil.rmtree(building, ignore_errors=True)
        env = dict(os.environ, DISPLAY=display, WINEPREFIX=str(building), WINEDEBUG="-all",
                   WINEDLLOVERRIDES=NO_MONO_GECKO, WINEARCH=f"win{BITS}")
        quiet = dict(check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([WINE, "wineboot", "-i"], env=env, **quiet)
        subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\Explorer", "/v", "Desktop",
                        "/d", "Default", "/f"], env=env, **quiet)
        subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\Explorer\Desktops", "/v", "Default",
                        "/d", SCREEN, "/f"], env=env, **quiet)
        subprocess.run(["wineserver", "-w"], env=env, check=True)
        building.rename(PREFIX_CACHE)
