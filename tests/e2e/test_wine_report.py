"""tabreport.exe under Wine's own tablet driver (wintab32=b) on Xorg with the
xtablet stylus and eraser: the whole report against a reviewed file,
report-wine.txt, whose notes say why each value is what it is."""

import unittest
from pathlib import Path

from harness import BITS, REPORT_TIME_LIMIT, WINE_DRIVER, WineSession, report_differences, xtablet

HERE = Path(__file__).resolve().parent
EXPECTED = HERE / "report-wine.txt"


def setUpModule():
    global session
    session = unittest.enterModuleContext(WineSession(tablet=True))


def expected_lines():
    """The reviewed report: its lines without the notes (lines starting with #)."""
    return [line for line in EXPECTED.read_text(encoding="ascii").splitlines() if not line.startswith("#")]


class WineDriverReport(unittest.TestCase):
    def test_the_whole_report_is_the_reviewed_one(self):
        folder, process = session.start_report(driver=WINE_DRIVER)
        self.assertEqual(0, process.wait(timeout=REPORT_TIME_LIMIT))
        self.assertEqual(b"", (folder / "stderr.txt").read_bytes())
        lines = (folder / "stdout.txt").read_bytes().decode("ascii").split("\r\n")
        self.assertEqual("", lines.pop(), "the report ends with a line end")
        # The two lines that name the bitness and the library: Wine's own,
        # from the system folder of the prefix (one of the program's bitness).
        self.assertEqual([f"Wintab driver report (tabreport, {BITS}-bit)",
                          r"library: C:\windows\system32\Wintab32.dll"], lines[:2])
        self.assertEqual([], report_differences(expected_lines(), lines[2:], folder))
        # What the report is for, said once more on its own: every tool of
        # the X server by name, the pressure and tilt axes, the contexts.
        for name in xtablet.TOOLS.values():
            self.assertIn(f'"{name}"', "\n".join(line for line in lines if line.startswith("cursor ")))
        self.assertIn(f"  DVC_NPRESSURE    0..{xtablet.MAX_PRESSURE} TU_INCHES", "\n".join(lines))
        self.assertIn("  DVC_ORIENTATION  0..3600 TU_CIRCLE", "\n".join(lines))
        self.assertIn('default digitizing context "Wine Tablet Context"', lines)


if __name__ == "__main__":
    unittest.main()
