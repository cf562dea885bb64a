"""tabreport.exe under Wine's own tablet driver (wintab32=b) on Xorg with
monitors placed by xrandr: the screens, driver file and mapping sections and
the findings on where the pen lands, for one monitor, two side by side, and
two with the primary on the right.

Why the numbers are what they are:
- Windows puts the primary monitor (the first of each layout) at 0, 0 and
  the others where they lie from it: Wine shows the X server's monitors so,
  `\\\\.\\DISPLAY1` the primary. The desktop is the rectangle that holds them
  all. Wine has no taskbar here, so each work area is its monitor's area;
  Wine answers 96 DPI (100%) whatever the monitors.
- The tablet area of every default context is 0,0 to the stylus's X and Y
  valuators' maxima, 20000 x 15000 counts: Wine takes the maxima as extents.
- Wine's default digitizing context maps it to a screen area at 0,0 the size
  of the whole desktop (the virtual screen's size, not its origin); wintab32
  answers the default system context with the primary monitor's size at 0,0.
  Wine gives no default system context of device 0, so the report has no
  mapping of one.
- Drawn on the tablet, a circle's width goes to the screen at the screen
  area's width per tablet count across and its height at the screen area's
  height per count down, so it comes out (W / 20000) / (H / 15000) times as
  wide as tall: circle(W, H) below.
- The X server stretches the tablet over the whole X screen whatever the
  contexts say: the contexts are what a program that asks the driver is
  told, and what the report is about.
"""

import time
import unittest

from harness import REPORT_TIME_LIMIT, WINE_DRIVER, PenRun, WineSession, device_point_over, windows_path, xtablet

SYSTEM32 = r"C:\windows\system32"
WINE_LIBRARY = SYSTEM32 + r"\Wintab32.dll"
# The tablet's X and Y axes as Wine's contexts take them, and its size in
# millimetres as the report derives it: Wine says inches with the X server's
# 100000 counts a metre in the resolution field, 100000 / 65536 counts an
# inch, so 20000 counts are 13107.2 inches.
TABLET = (xtablet.MAX_X, xtablet.MAX_Y)
TABLET_AREA = "20000 x 15000 counts at 0,0, 332922.9 x 249692.2 mm, aspect ratio 1.33 (of the counts)"
# The finding those millimetres bring in every layout.
UNITS = "device 0's axes make the tablet 332922.9 x 249692.2 mm"
LIVE_X = 103   # the pen test window's live X control
CONTEXTS = ("the default digitizing context", "the default system context", "device 0's default digitizing context")


def circle(width, height):
    """How many times as wide as tall a circle drawn on the tablet comes out
    on a screen area of width x height pixels."""
    return (width / TABLET[0]) / (height / TABLET[1])


def report(session):
    """Runs tabreport under Wine's driver; answers its sections by their
    first line (each the lines up to the next empty one) and the run folder."""
    folder, process = session.start_report(driver=WINE_DRIVER)
    if process.wait(timeout=REPORT_TIME_LIMIT) != 0:
        raise AssertionError(f"tabreport exit status {process.returncode}: {(folder / 'stderr.txt').read_bytes()!r}")
    text = (folder / "stdout.txt").read_bytes().decode("ascii")
    sections = {}
    for block in text.split("\r\n\r\n"):
        lines = block.strip("\r\n").split("\r\n")
        sections[lines[0]] = lines[1:]
    return sections, folder


def monitor_section(width, height, x, y, primary):
    """A monitor section's lines after its title."""
    return [f"  area             {width} x {height} at {x},{y}",
            f"  work area        {width} x {height} at {x},{y}",
            f"  primary          {'yes' if primary else 'no'}",
            "  DPI              96 (100%)"]


def mapping(screen_area, *monitors):
    """A mapping section's lines after its title: the tablet area, the screen
    area and what it covers of each monitor (and off them)."""
    return [f"  tablet area      {TABLET_AREA}", f"  screen area      {screen_area}", *monitors]


class OnMonitors(unittest.TestCase):
    """One Wine session on Xorg with MONITORS, one report run for the class."""

    MONITORS = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(WineSession(tablet=True, monitors=cls.MONITORS))
        cls.sections, cls.folder = report(cls.session)

    def section(self, title):
        self.assertIn(title, self.sections, f"no section {title!r}: {list(self.sections)}")
        return self.sections[title]

    def assertFindings(self, expected):
        """The findings are as many as expected, and each expected text
        begins one finding line of its own (after the indent)."""
        findings = self.section("findings")
        self.assertEqual(len(expected), len(findings), findings)
        for text in expected:
            self.assertEqual(1, len([line for line in findings if line.startswith("  " + text)]), (text, findings))


class OneMonitor(OnMonitors):
    """A 5:4 monitor of 1280 x 1024 alone, without Wine's virtual desktop."""

    MONITORS = [(1280, 1024, 0, 0)]

    def test_screens_show_the_monitor(self):
        self.assertEqual(["  desktop          1280 x 1024 at 0,0", "  monitors         1", "  system DPI       96 (100%)",
                          "  tabreport sees   true pixels (per-monitor DPI aware)"], self.section("screens"))
        self.assertEqual(monitor_section(1280, 1024, 0, 0, True), self.section(r"monitor 1 \\.\DISPLAY1"))
        self.assertNotIn(r"monitor 2 \\.\DISPLAY2", self.sections)

    def test_every_context_maps_the_tablet_to_the_monitor_and_circles_come_out_taller(self):
        # The whole desktop and the primary are the same monitor: every
        # default context agrees, and nothing is out of reach.
        for context in CONTEXTS:
            with self.subTest(context):
                self.assertEqual(mapping("1280 x 1024 pixels at 0,0, aspect ratio 1.25", "  monitor 1        all of it"),
                                 self.section(f'mapping of {context} "Wine Tablet Context"'))
        # A 4:3 tablet on a 5:4 screen area: (1280 / 20000) / (1024 / 15000)
        # = 0.9375, a circle 1 / 0.9375 = 1.07 times as tall as wide.
        self.assertEqual("1.07", f"{1 / circle(1280, 1024):.2f}")
        self.assertFindings([f"{CONTEXTS[0]}, {CONTEXTS[1]} and {CONTEXTS[2]}: a circle drawn comes out 1.07 times as "
                             "tall as wide (the tablet area's aspect ratio is 1.33, the screen area's 1.25)", UNITS])


class TwoMonitorsSideBySide(OnMonitors):
    """1920 x 1080, the primary, and 1280 x 1024 to its right, tops aligned:
    a desktop of 3200 x 1080 with a strip of 1280 x 56 below the second
    monitor that no monitor shows."""

    MONITORS = [(1920, 1080, 0, 0), (1280, 1024, 1920, 0)]

    def test_screens_name_both_monitors_where_windows_puts_them(self):
        self.assertEqual(["  desktop          3200 x 1080 at 0,0", "  monitors         2", "  system DPI       96 (100%)",
                          "  tabreport sees   true pixels (per-monitor DPI aware)"], self.section("screens"))
        self.assertEqual(monitor_section(1920, 1080, 0, 0, True), self.section(r"monitor 1 \\.\DISPLAY1"))
        self.assertEqual(monitor_section(1280, 1024, 1920, 0, False), self.section(r"monitor 2 \\.\DISPLAY2"))

    def test_the_digitizing_context_spreads_the_tablet_over_both_the_system_context_does_not(self):
        # The digitizing contexts: the whole desktop, both monitors all of
        # it, and the strip below the second, 1280 x 56 of 3200 x 1080
        # pixels: 2.07%, shown as 2%.
        for context in (CONTEXTS[0], CONTEXTS[2]):
            with self.subTest(context):
                self.assertEqual(mapping("3200 x 1080 pixels at 0,0, aspect ratio 2.96", "  monitor 1        all of it",
                                         "  monitor 2        all of it", "  off the monitors 2% of the screen area"),
                                 self.section(f'mapping of {context} "Wine Tablet Context"'))
        # The system context: the primary alone.
        self.assertEqual(mapping("1920 x 1080 pixels at 0,0, aspect ratio 1.78", "  monitor 1        all of it",
                                 "  monitor 2        none of it"),
                         self.section(f'mapping of {CONTEXTS[1]} "Wine Tablet Context"'))

    def test_findings_say_how_far_circles_stretch_and_that_the_default_contexts_disagree(self):
        # Over the desktop: (3200 / 20000) / (1080 / 15000) = 0.16 / 0.072
        # = 2.22. Over the primary, 16:9 under a 4:3 tablet:
        # (1920 / 20000) / (1080 / 15000) = 0.096 / 0.072 = 1.33.
        self.assertEqual(("2.22", "1.33"), (f"{circle(3200, 1080):.2f}", f"{circle(1920, 1080):.2f}"))
        digitizing = f"{CONTEXTS[0]} and {CONTEXTS[2]}"
        self.assertFindings([
            digitizing + " spread the tablet over 2 monitors (1 and 2)",
            digitizing + " reach between the monitors: 2% of their screen area lies on no monitor",
            digitizing + ": a circle drawn comes out 2.22 times as wide as tall (the tablet area's aspect ratio is "
                         "1.33, the screen area's 2.96)",
            CONTEXTS[1] + " leaves monitor 2 out of reach",
            CONTEXTS[1] + ": a circle drawn comes out 1.33 times as wide as tall (the tablet area's aspect ratio is "
                          "1.33, the screen area's 1.78)",
            f"the default contexts map the tablet to different screen areas: 3200 x 1080 at 0,0 ({CONTEXTS[0]}, "
            f"{CONTEXTS[2]}) and 1920 x 1080 at 0,0 ({CONTEXTS[1]})",
            UNITS])

    def test_the_driver_file_is_wines_own_without_version_information(self):
        # The prefix's copy of Wine's builtin library, for the program's
        # bitness: the file the report must describe, and the only one on
        # the search path (the run folder has none: wintab32=b).
        library = self.session.prefix / "drive_c" / "windows" / "system32" / "wintab32.dll"
        size = library.stat().st_size
        written = time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime(library.stat().st_mtime))
        self.assertEqual([f"  path             {WINE_LIBRARY}", f"  size             {size} bytes",
                          f"  last written     {written}", "  version          (no version information)"],
                         self.section("driver file"))
        self.assertEqual([f"  program folder   {windows_path(self.folder)}", f"  system folder    {SYSTEM32}",
                          r"  Windows folder   C:\windows", f"  PATH             {SYSTEM32}\\wbem; "
                          f"{SYSTEM32}\\WindowsPowershell\\v1.0",
                          f"  found            {WINE_LIBRARY} (the one that answered): {size} bytes, written {written}"
                          ", no version information"],
                         self.section("Wintab32.dll on the search path"))


class PrimaryOnTheRight(OnMonitors):
    """The same two monitors, the 1280 x 1024 one left of the primary: on
    Windows' desktop it lies at -1280,0. Wine's digitizing context keeps its
    screen area at 0,0: it takes in the primary and 1280 pixels of nothing
    beyond the desktop's right edge, and never the monitor on the left."""

    MONITORS = [(1920, 1080, 1280, 0), (1280, 1024, 0, 0)]

    def test_screens_put_the_second_monitor_left_of_0(self):
        self.assertEqual("  desktop          3200 x 1080 at -1280,0", self.section("screens")[0])
        self.assertEqual(monitor_section(1920, 1080, 0, 0, True), self.section(r"monitor 1 \\.\DISPLAY1"))
        self.assertEqual(monitor_section(1280, 1024, -1280, 0, False), self.section(r"monitor 2 \\.\DISPLAY2"))

    def test_the_digitizing_context_reaches_beyond_the_desktop_and_leaves_the_left_monitor_out(self):
        # The area 0,0 to 3200,1080 holds the primary (1920 x 1080) and
        # 1280 x 1080 of nothing: 1382400 of 3456000 pixels, 40%.
        for context in (CONTEXTS[0], CONTEXTS[2]):
            with self.subTest(context):
                self.assertEqual(mapping("3200 x 1080 pixels at 0,0, aspect ratio 2.96", "  monitor 1        all of it",
                                         "  monitor 2        none of it", "  off the monitors 40% of the screen area"),
                                 self.section(f'mapping of {context} "Wine Tablet Context"'))
        digitizing = f"{CONTEXTS[0]} and {CONTEXTS[2]}"
        # Nothing spreads over two monitors: each context reaches one.
        self.assertFindings([
            digitizing + " reach beyond the desktop: 40% of their screen area lies on no monitor",
            digitizing + " leave monitor 2 out of reach",
            digitizing + ": a circle drawn comes out 2.22 times as wide as tall",
            CONTEXTS[1] + " leaves monitor 2 out of reach",
            CONTEXTS[1] + ": a circle drawn comes out 1.33 times as wide as tall",
            "the default contexts map the tablet to different screen areas",
            UNITS])

    def test_the_pen_reaches_a_window_on_the_primary_where_windows_puts_it(self):
        # The pen test window opens in the middle of the primary, at Windows
        # x 0 to 1920, which is X screen x 1280 to 3200: the stylus is moved
        # there through the primary's place on the X screen. Wine's packets
        # carry the X valuator unchanged.
        run = PenRun(self.session, driver=WINE_DRIVER, args=("--pen", "60"))
        run.probe(["wait-dialog", "dump"])
        self.assertLess(run.window["x"] + run.window["w"], 1920)
        x, y = device_point_over(run.window, self.session.tablet)
        self.assertGreater(x, xtablet.MAX_X * 1280 // 3200, "the counts lie on the primary's part of the tablet")
        self.session.tablet.play(f"stylus in {x} {y}\nwait 5\nmove {x + 50} {y} 500\nwait 5\nout")
        run.probe([f"wait-text {LIVE_X} {x + 50}", "key escape", "wait-gone"])
        run.end()
        self.assertEqual(0, run.exit_code)
        self.assertIn("  packets lost     0", run.summary())


if __name__ == "__main__":
    unittest.main()
