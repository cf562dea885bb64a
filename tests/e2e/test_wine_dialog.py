"""tabtest under Wine's own tablet driver (wintab32=b) on Xorg with the
xtablet stylus and eraser: what the dialog shows of Wine's answers, a pen
stroke ending with the last packet in the pen fields, the buttons and the
eraser as Wine reports them, and OK closing the context and releasing the
driver.

How Wine turns the X devices into answers and packets (its winex11.drv
wintab.c and wintab32 context.c): the device's X and Y axes are the stylus's
first two valuators as configured (0..MAX_X, 0..MAX_Y, unit 1, inches,
whatever the device); the default context maps its input extent (0..max) onto
the same output extent, so a packet's X is the valuator itself; Y is then
turned over, OutExtY - y, since Wine's Y counts from the bottom of the
tablet. Buttons are a bit per X button number, bit 0 unused: the tip (X
button 1) is 0x2, the lower side button (X button 2) 0x4, the eraser's tip
0x2 as well (the eraser is told apart by its cursor and the status, which
the dialog does not show). Wine asks the X server for the state of as many
buttons as the device has, but counts them from 0 where X counts from 1:
the highest button, the upper side button (X button 3), is never reported. A proximity change takes a queue
place but posts no packet message, so it never shows.
"""

import re
import unittest

from harness import WINE_DRIVER, WineSession, device_point_over, xtablet

PEN_X, PEN_Y, PEN_BUTTONS = 1011, 1012, 1013
PACKET_SHOWN_WITHIN = 5000   # milliseconds, a safety net: it takes a few here
PACE = 5                     # milliseconds between pen moves: Wine's queue holds 10 packets


def setUpModule():
    global session
    session = unittest.enterModuleContext(WineSession(tablet=True))


def packet_fields(x, y):
    """The pen fields' X and Y for a packet at device counts (x, y)."""
    return x, xtablet.MAX_Y - y


def shows(app, expected):
    """Whether the pen fields come to show `expected` (X, Y, buttons) within
    the safety net."""
    waits = [f"wait-text {field} {text}" for field, text in zip((PEN_X, PEN_Y, PEN_BUTTONS), expected)]
    status, _ = session.probe(["--timeout", str(PACKET_SHOWN_WITHIN)] + waits, app.lang)
    return status == 0


def pen_fields_once_settled(app, expected):
    """The pen fields' texts, read once they show `expected` (X, Y, buttons)
    or the safety net has run out."""
    shows(app, expected)
    app.probe(["dump"])
    return tuple(app.text(field) for field in (PEN_X, PEN_Y, PEN_BUTTONS))


class WhatWineAnswers(unittest.TestCase):
    def test_fields_show_wines_answers_and_ok_closes_the_context_and_releases_the_driver(self):
        with session.start(driver=WINE_DRIVER, trace="+loaddll,+wintab32") as app:
            app.probe(["wait-dialog", "dump"])
            shown = {field: app.text(field) for field in range(1000, 1014) if field in app.by_id}
            app.close_by_pointer()
        self.assertEqual({
            1000: "Wine Wintab 1.1",      # Wine's identification text
            1001: "1.1",                  # IFC_SPECVERSION, the interface version word 0x0101
            1002: "1.0",                  # its implementation version word 0x0100
            1006: "Wine Tablet Device",   # its one device, whatever the X devices are called
            # The extents are max - min of the stylus's X and Y valuators.
            1007: str(xtablet.MAX_X),
            1008: str(xtablet.MAX_Y),
            # Wine gives both axes unit 1 (inches); the dialog reads a count
            # as a thousandth of an inch, 0.0254 mm: 20000 and 15000 counts.
            1009: "  508.0",
            1010: "  381.0",
            # No packet yet.
            1011: "", 1012: "", 1013: "",
        }, shown)
        self.assertEqual([], app.boxes)
        self.assertEqual(0, app.exit_code)
        trace = (app.dir / "output.txt").read_text(errors="replace")
        opened = re.search(r"WTOpenW hWnd=\w+", trace)
        closed = re.search(r"WTClose \(0*C00\)", trace)
        released = re.search(r'Unloaded module L"[^"]*\\\\Wintab32\.dll" : builtin', trace)
        self.assertTrue(opened and closed and released and opened.start() < closed.start() < released.start(),
                        "the context is opened, closed on OK, then the library is freed:\n" + trace[-3000:])


class PenStroke(unittest.TestCase):
    def test_a_stroke_over_the_dialog_ends_with_the_last_packet_in_the_pen_fields(self):
        with session.start(driver=WINE_DRIVER) as app:
            app.probe(["wait-dialog", "dump"])
            x0, y0 = device_point_over(app.dialog)
            # Each move is further right and down than the one before, and
            # the last further still: no other packet has the last one's X
            # or Y, and the tip is up again for it.
            moves = [(x0 + 40 * i, y0 + 25 * i) for i in range(1, 31)]
            last = (x0 + 40 * 40, y0 + 25 * 40)
            script = [f"stylus in {x0} {y0}", "wait 20", "down 1", "wait 20"]
            for i, (x, y) in enumerate(moves):
                script += [f"move {x} {y} {200 + 20 * i} {i % 10} {-i % 7}", f"wait {PACE}"]
            script += ["up 1", "wait 50"]
            session.tablet.play("\n".join(script))
            # The queue drains before the last move, which Wine must not
            # drop; should a slow machine have kept the dialog behind, the
            # last move is made again, from one count beside it.
            x, y = packet_fields(*last)
            for attempt in range(3):
                again = [f"move {last[0] - 1} {last[1]}", "wait 50"] if attempt else []
                session.tablet.play("\n".join(again + [f"move {last[0]} {last[1]}", "wait 20"]))
                if shows(app, (x, y, 0)):
                    break
            session.tablet.play("out")
            shown = pen_fields_once_settled(app, (x, y, 0))
            app.close_by_pointer()
        self.assertEqual((str(x), str(y), "0"), shown)
        self.assertEqual([], app.boxes)
        self.assertEqual(0, app.exit_code)


class Buttons(unittest.TestCase):
    def test_buttons_and_the_eraser_show_as_wine_reports_them(self):
        rows = [  # (what, tool, X buttons held, the buttons field)
            ("the tip", "stylus", [1], "2"),
            ("the lower side button", "stylus", [2], "4"),
            # Wine reads the state of X buttons 0..n-1 where X numbers them
            # 1..n: the highest of the three never shows.
            ("the upper side button", "stylus", [3], "0"),
            ("the tip with the lower side button", "stylus", [1, 2], "6"),
            ("the eraser's tip", "eraser", [1], "2"),
            ("the eraser hovering", "eraser", [], "0"),
        ]
        with session.start(driver=WINE_DRIVER) as app:
            app.probe(["wait-dialog", "dump"])
            x0, y0 = device_point_over(app.dialog)
            for n, (what, tool, held, buttons) in enumerate(rows):
                with self.subTest(what):
                    # A new place for each row, so that its packet is told
                    # apart from the rows before.
                    x, y = x0 + 100 * n, y0 - 60 * n
                    presses = [f"down {button}\nwait 20" for button in held]
                    session.tablet.play("\n".join([f"{tool} in {x - 50} {y}", "wait 20", *presses,
                                                   f"move {x} {y} 300", "wait 20"]))
                    px, py = packet_fields(x, y)
                    self.assertEqual((str(px), str(py), buttons),
                                     pen_fields_once_settled(app, (px, py, buttons)))
                    releases = [f"up {button}\nwait 20" for button in held]
                    session.tablet.play("\n".join([*releases, "out", "wait 20"]))
            app.close_by_pointer()
        self.assertEqual([], app.boxes)
        self.assertEqual(0, app.exit_code)


if __name__ == "__main__":
    unittest.main()
