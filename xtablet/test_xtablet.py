"""The xtablet tool on its own: pen scripts as the driver's commands, the
mapping of screen pixels to device counts, and a real Xorg with the driver:
what X clients see after a script, servers side by side, and the one-line
failure when the driver cannot be loaded."""

import os
import re
import subprocess
import tempfile
import time
import unittest
from pathlib import Path
from unittest import mock

import xtablet


def query_state(tablet, tool):
    """`xinput query-state` of a tool: its buttons held, the proximity and the valuators."""
    text = subprocess.run(["xinput", "query-state", xtablet.TOOLS[tool]], capture_output=True, text=True,
                          env=dict(os.environ, DISPLAY=tablet.display), check=True).stdout
    held = [int(n) for n in re.findall(r"button\[(\d+)\]=down", text)]
    proximity = re.search(r"Proximity=(\w+)", text)[1]
    valuators = [int(v) for v in re.findall(r"valuator\[\d+\]=(-?\d+)", text)]
    return held, proximity, valuators


def pointer(tablet):
    text = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True,
                          env=dict(os.environ, DISPLAY=tablet.display), check=True).stdout
    return tuple(int(v) for v in re.match(r"x:(\d+) y:(\d+)", text).groups())


class PenScripts(unittest.TestCase):
    def test_steps_become_the_drivers_commands(self):
        steps, tool = xtablet.parse_script("""
            # a stroke
            stylus in 100 200
            move 110 210 500        # pressure, no tilt
            down 1
            move 120 220 600 -5 7
            up 1
            wait 15
            out
            eraser in 1 2 3 4 5
            down 3
            """)
        self.assertEqual([
            ("stylus", "proximity in 100 200 0 0 0"), ("stylus", "motion 100 200 0 0 0"),
            ("stylus", "motion 110 210 500 0 0"), ("stylus", "button 1 down"),
            ("stylus", "motion 120 220 600 -5 7"), ("stylus", "button 1 up"), ("wait", 15),
            ("stylus", "proximity out"),
            ("eraser", "proximity in 1 2 3 4 5"), ("eraser", "motion 1 2 3 4 5"), ("eraser", "button 3 down"),
        ], steps)
        self.assertEqual("eraser", tool, "the eraser is left in proximity")
        self.assertEqual(([("eraser", "motion 5 6 0 0 0")], "eraser"), xtablet.parse_script("move 5 6", "eraser"))

    def test_steps_that_cannot_be_played_name_their_line(self):
        rows = [  # (script, the message's end)
            ("move 1 2", "line 1: no tool in proximity: move 1 2"),
            ("stylus in 1 2\nout\nup 1", "line 3: no tool in proximity: up 1"),
            ("stylus in 1", "line 1: cannot read: stylus in 1"),
            ("stylus in 1 2 3 4", "line 1: cannot read: stylus in 1 2 3 4"),
            ("stylus in 1 2\ndown 4", "line 2: cannot read: down 4"),
            ("stylus in 1 2\nmove 1 x", "line 2: numbers expected: move 1 x"),
            ("wait -1", "line 1: cannot read: wait -1"),
            ("pen in 1 2", "line 1: cannot read: pen in 1 2"),
        ]
        for script, message in rows:
            with self.subTest(script):
                with self.assertRaises(ValueError) as caught:
                    xtablet.parse_script(script)
                self.assertTrue(str(caught.exception).endswith(message), str(caught.exception))


class ScreenMapping(unittest.TestCase):
    def test_device_points_land_on_their_pixel(self):
        for pixel in [(0, 0), (1, 1), (300, 200), (511, 383), (1023, 767)]:
            with self.subTest(pixel):
                self.assertEqual(pixel, xtablet.screen_pixel(*xtablet.device_point(*pixel)))
        self.assertEqual((1023, 767), xtablet.screen_pixel(xtablet.MAX_X, xtablet.MAX_Y))
        with self.assertRaises(ValueError):
            xtablet.device_point(1024, 0)

    def test_on_a_grown_screen_the_same_counts_stretch_over_it(self):
        # Two monitors side by side make a 3200 x 1080 screen: the tablet's
        # 20000 x 15000 counts now cover it all, 6.25 counts a pixel across
        # and 13.9 down.
        screen = (3200, 1080)
        for pixel in [(0, 0), (1919, 500), (1920, 500), (3199, 1079)]:
            with self.subTest(pixel):
                self.assertEqual(pixel, xtablet.screen_pixel(*xtablet.device_point(*pixel, screen), screen))
        self.assertEqual((1600, 540), xtablet.screen_pixel(xtablet.MAX_X // 2 + 1, xtablet.MAX_Y // 2 + 1, screen))

    def test_a_monitor_layout_gives_the_screen_that_holds_it_or_says_what_is_wrong(self):
        rows = [  # (monitors, the screen, or the error message's start)
            ([(1024, 768, 0, 0)], (1024, 768)),
            ([(1920, 1080, 0, 0), (1280, 1024, 1920, 0)], (3200, 1080)),
            ([(1920, 1080, 1280, 0), (1280, 1024, 0, 0)], (3200, 1080)),   # the primary on the right
            ([(800, 600, 0, 600), (800, 600, 100, 0)], (900, 1200)),        # stacked, offset
            ([], "0 monitors: the dummy video driver has 1 to 16"),
            ([(640, 480, 0, 0)] * 17, "17 monitors: the dummy video driver has 1 to 16"),
            ([(1024, 768, -1024, 0)], "monitor (1024, 768, -1024, 0): a positive size at a position from 0, 0"),
            ([(0, 768, 0, 0)], "monitor (0, 768, 0, 0): a positive size"),
            ([(1024, 768, 0)], "monitor (1024, 768, 0): (width, height, x, y) in whole pixels expected"),
            ([(1024.5, 768, 0, 0)], "monitor (1024.5, 768, 0, 0): (width, height, x, y) in whole pixels"),
        ]
        for monitors, expected in rows:
            with self.subTest(monitors):
                if isinstance(expected, tuple):
                    self.assertEqual(expected, xtablet.screen_size(monitors))
                    continue
                with self.assertRaises(ValueError) as caught:
                    xtablet.XTablet(monitors=monitors)
                self.assertTrue(str(caught.exception).startswith(expected), str(caught.exception))


class OnXorg(unittest.TestCase):
    def test_a_script_moves_the_pointer_and_sets_the_tools_state(self):
        started = time.monotonic()
        with xtablet.XTablet() as tablet:
            print(f"\nXorg with the stylus and the eraser ready in {time.monotonic() - started:.3f} s")
            x, y = xtablet.device_point(300, 200)
            tablet.play(f"stylus in {x} {y} 100 10 -10\ndown 1\ndown 2")
            self.assertEqual((300, 200), pointer(tablet))
            self.assertEqual(([1, 2], "In", [x, y, 100, 10, -10]), query_state(tablet, "stylus"))

            # Values beyond an axis are clamped to it; a line the driver
            # cannot read is ignored; a writer that leaves does not end it.
            with open(tablet.folder / "stylus.fifo", "w") as other_writer:
                other_writer.write("nonsense\n")
            tablet.play(f"move {xtablet.MAX_X + 5} -5 5000 -100 100\nup 1")
            self.assertEqual(([2], "In", [xtablet.MAX_X, 0, xtablet.MAX_PRESSURE, xtablet.MIN_TILT, xtablet.MAX_TILT]),
                             query_state(tablet, "stylus"))
            self.assertIn('xtablet stylus: unknown command "nonsense"', tablet.log.read_text())

            tablet.lift()
            self.assertEqual(([], "Out"), query_state(tablet, "stylus")[:2])
            tablet.play("eraser in 0 0\ndown 1")
            self.assertEqual((0, 0), pointer(tablet))
            self.assertEqual(([1], "In"), query_state(tablet, "eraser")[:2])

    def test_monitors_side_by_side_grow_the_screen_and_the_pen_reaches_both(self):
        monitors = [(1920, 1080, 0, 0), (1280, 1024, 1920, 0)]
        with xtablet.XTablet(monitors=monitors) as tablet:
            self.assertEqual((3200, 1080), tablet.screen)
            listed = subprocess.run(["xrandr"], capture_output=True, text=True, check=True,
                                    env=dict(os.environ, DISPLAY=tablet.display)).stdout
            self.assertIn("current 3200 x 1080,", listed)
            self.assertEqual(["DUMMY0 connected primary 1920x1080+0+0", "DUMMY1 connected 1280x1024+1920+0"],
                             [" ".join(line.split()[:4 if "primary" in line else 3])
                              for line in listed.splitlines() if " connected" in line])
            # The device's counts span the whole screen: its left and right
            # edges are the first monitor's left and the second's right.
            for pixel in [(10, 10), (2500, 1000), (3199, 0), (0, 1079)]:
                with self.subTest(pixel):
                    tablet.play("stylus in {} {}".format(*xtablet.device_point(*pixel, tablet.screen)))
                    self.assertEqual(pixel, pointer(tablet))
                    tablet.lift()
            # Below the shorter monitor no monitor shows the screen: the X
            # server keeps the pointer at the edge of the monitor it is on.
            tablet.play("stylus in {} {}".format(*xtablet.device_point(2500, 500, tablet.screen)))
            tablet.play("move {} {}".format(*xtablet.device_point(2500, 1060, tablet.screen)))
            self.assertEqual((2500, 1023), pointer(tablet))

    def test_a_layout_xrandr_refuses_is_one_line_saying_why(self):
        with self.assertRaises(xtablet.XTabletError) as caught:
            xtablet.XTablet(monitors=[(40000, 100, 0, 0)]).__enter__()
        self.assertRegex(str(caught.exception),
                         r"^xrandr could not place the monitors \[\(40000, 100, 0, 0\)\] \(xrandr: screen cannot be "
                         r"larger than 32767x32767 \(desired size 40000x100\)\): see /tmp/xtablet-.*-xorg\.log$")
        Path(str(caught.exception).rsplit(" ", 1)[1]).unlink()

    def test_servers_run_side_by_side_and_leave_nothing_behind(self):
        with xtablet.XTablet() as first, xtablet.XTablet() as second:
            self.assertNotEqual(first.display, second.display)
            first.play("stylus in 0 0")
            second.play(f"stylus in {xtablet.MAX_X} {xtablet.MAX_Y}")
            self.assertEqual(((0, 0), (1023, 767)), (pointer(first), pointer(second)))
            servers, folder = [first.process, second.process], first.folder
        self.assertEqual([False, False], [server.returncode is None for server in servers], "both ended")
        self.assertFalse(folder.exists())

    def test_a_driver_that_cannot_be_loaded_is_one_line_saying_why(self):
        with tempfile.TemporaryDirectory() as modules:
            (Path(modules) / "input").mkdir()
            with mock.patch.object(xtablet, "MODULES", Path(modules)):
                with self.assertRaises(xtablet.XTabletError) as caught:
                    xtablet.XTablet().__enter__()
                self.assertEqual(f"{modules}/input/xtablet_drv.so is missing: run scripts/build", str(caught.exception))
                (Path(modules) / "input" / "xtablet_drv.so").write_bytes(b"not a module")
                with tempfile.TemporaryDirectory() as folder:
                    with self.assertRaises(xtablet.XTabletError) as caught:
                        xtablet.XTablet(folder).__enter__()
        message = str(caught.exception)
        self.assertNotIn("\n", message)
        self.assertRegex(message, r"^Xorg started without xtablet stylus and xtablet eraser \(Failed to load "
                                  r".*xtablet_drv\.so.*\): see .*xorg\.log$")


if __name__ == "__main__":
    unittest.main()
