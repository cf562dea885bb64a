"""tabreport.exe started as a double-click starts it, with a console of its
own (`wine start /wait`), under the simulated driver: it says what it does,
saves the report and the pen test as a new file on the Desktop, says where
and waits for Enter; where the Desktop takes no file, Documents, then the
temporary folder, and where nothing does, the console; a Desktop outside
the code page; no driver; and from a command prompt with its output
redirected, the report as ever."""

import re
import time
import unittest
from contextlib import contextmanager
from datetime import datetime, timedelta, timezone
from pathlib import Path

from harness import (BITS, CONSOLE_WIDTH, REVIEWED_FOLDER, ConsoleRun, WineSession, report_differences,
                     windows_path)

EXPECTED = Path(__file__).resolve().parent / "report-default.txt"
HEADER = f"Wintab driver report (tabreport, {BITS}-bit)"
PRESSURE = 105   # the pen test window's pressure control
SAVED = "The report is saved as"
SEND = "Send this file to whoever asked you for it."
WAIT = "Press Enter to close this window."
NAME = re.compile(r"tabreport-(\d{8}-\d{6})\.txt")
# The pen touches down and moves; the test is ended with Esc once the window
# shows its pressure.
STROKE = "proximity in\npen 1000 2000\nbuttons 1\npressure 512\npen 1200 2100\n"
# A time zone far from UTC, so that the file's name shows local time.
ZONE = ("JST-9", timezone(timedelta(hours=9)))
FILE_LOOKS = 200   # looks for the saved file, 0.1 s apart, a safety net only
PLACES = {"Desktop": "on the Desktop", "Documents": "in Documents", "Temp": "in the temporary folder"}


def setUpModule():
    global session
    session = unittest.enterModuleContext(WineSession())


@contextmanager
def double_click(**options):
    """Starts tabreport.exe as a double-click does, plays the stroke in its
    pen test and ends the test with Esc; gives the run, still waiting, and
    its console's lines once the console asks for Enter."""
    with ConsoleRun(session, scenario=STROKE, **options) as run:
        run.probe_pen(["wait-dialog", f"wait-text {PRESSURE} 512", "key escape", "wait-gone"])
        yield run, run.wait_console(WAIT)


def report_lines(data):
    """A report's lines; every line must end in CR LF and be ASCII."""
    text = data.decode("ascii")
    lines = text.split("\r\n")
    if lines[-1] != "" or any("\n" in line or "\r" in line for line in lines):
        raise AssertionError(f"lines not ended by CR LF: {text[-200:]!r}")
    return lines[:-1]


def rows(lines):
    """The console's rows that show these lines: a longer line than the
    console is wide goes on in the next row."""
    return [line[start:start + CONSOLE_WIDTH].rstrip(" ")
            for line in lines for start in range(0, max(len(line), 1), CONSOLE_WIDTH)]


def console_lines(expected, console, folder):
    """The console's rows from the first as the lines of a reviewed report
    (report_differences' `*` and run folder): a line longer than the console
    is wide goes on in the rows after it, those before its last filled to the
    width; which rows a line takes, its reviewed text decides."""
    lines, at = [], 0
    for want in expected:
        for count in range(1, len(want) // CONSOLE_WIDTH + 4):
            got = "".join(row.ljust(CONSOLE_WIDTH) for row in console[at:at + count - 1])
            got += console[at + count - 1] if at + count - 1 < len(console) else ""
            if not report_differences([want], [got], folder):
                break
        else:
            count = len(rows([want]))
            got = "".join(console[at:at + count])
        lines.append(got)
        at += count
    return lines


def files_in(folder):
    return sorted(path.name for path in folder.iterdir()) if folder.is_dir() else []


class DoubleClicked(unittest.TestCase):
    def check_report_with_pen_test(self, lines, library):
        self.assertEqual([HEADER, f"library: {windows_path(library)}"], lines[:2])
        expected = EXPECTED.read_text(encoding="ascii").splitlines()
        self.assertEqual([], report_differences(expected, lines[2:2 + len(expected)], library.parent))
        pen_test = lines[2 + len(expected):]
        self.assertEqual(["", "pen test"], pen_test[:2])
        self.assertRegex(pen_test[2], r"^  recorded         \d+\.\d s, ended early$")
        # The pen's coming into proximity and its four steps.
        self.assertIn("  packets read     5", pen_test)

    def test_saves_the_report_and_pen_test_on_the_desktop_says_where_and_waits_for_enter(self):
        before = datetime.now(ZONE[1]).replace(microsecond=0, tzinfo=None)
        with double_click(env={"TZ": ZONE[0]}) as (run, console):
            after = datetime.now(ZONE[1]).replace(tzinfo=None)
            desktop = run.folders["Desktop"]
            saved = files_in(desktop)
            self.assertEqual(1, len(saved), saved)
            name = NAME.fullmatch(saved[0])
            self.assertIsNotNone(name, saved[0])
            self.assertTrue(before <= datetime.strptime(name[1], "%Y%m%d-%H%M%S") <= after,
                            f"{saved[0]} is not the local time of the run ({before} to {after})")
            # The console says what it does, then the file's full path, what
            # to do with it, and it waits.
            self.assertIn("Writing the report...", console)
            self.assertEqual(rows([SAVED, windows_path(desktop / saved[0]), SEND, "", WAIT]), console[-5:])
            self.assertFalse(any(line.startswith("Not saved") for line in console), console)
            self.assertIsNone(run.process.poll(), "the program ended without Enter")
            self.assertEqual(0, run.press_enter())

        self.check_report_with_pen_test(report_lines((desktop / saved[0]).read_bytes()), run.dir / "Wintab32.dll")
        self.assertEqual([], files_in(run.folders["Documents"]) + files_in(run.folders["Temp"]))

    def test_where_a_folder_takes_no_file_the_next_one_does_else_the_console_shows_the_report(self):
        cases = [  # (what, unwritable, missing, folders, bytes a file may hold, the folder that gets the file or None)
            ("a Desktop outside the code page", (), (), {"Desktop": "Σχέδια デスク"}, None, "Desktop"),
            ("the Desktop a file", ("Desktop",), (), {}, None, "Documents"),
            ("the Desktop a file, no Documents folder", ("Desktop",), ("Documents",), {}, None, "Temp"),
            ("nothing writable", ("Desktop", "Temp"), ("Documents",), {}, None, None),
            # Each file is made, then the disk is full: each is deleted, and
            # the report with its pen test is not lost but shown.
            ("a full disk", (), (), {}, 4096, None),
        ]
        for what, unwritable, missing, folders, limit, saved_in in cases:
            with self.subTest(what):
                with double_click(unwritable=unwritable, missing=missing, folders=folders,
                                  file_size_limit=limit) as (run, console):
                    status = run.press_enter()
                # For each place tried in vain a line, with its folder as the
                # system names it (the temporary one with a backslash at its
                # end) where it names one, and the system's reason under it.
                tried = list(PLACES)[:list(PLACES).index(saved_in) if saved_in else 3]
                not_saved = [number for number, row in enumerate(console) if row.startswith("Not saved")]
                self.assertEqual(len(tried), len(not_saved), console)
                for kind, number in zip(tried, not_saved):
                    named = windows_path(run.folders[kind]) + ("\\" if kind == "Temp" else "")
                    folder = "" if kind in missing else f" ({named})"
                    self.assertEqual(f"Not saved {PLACES[kind]}{folder}:", console[number])
                    self.assertRegex(console[number + 1], r"^  \S")
                files = {kind: files_in(path) for kind, path in run.folders.items()}
                if saved_in is None:
                    self.assertEqual(3, status)
                    self.assertEqual({kind: [] for kind in PLACES}, files)
                    # The whole report is in the console instead, kept there
                    # to be copied, the pen test at its end; then the reasons
                    # and what to do.
                    report = [HEADER, f"library: {REVIEWED_FOLDER}\\Wintab32.dll",
                              *EXPECTED.read_text(encoding="ascii").splitlines(), "", "pen test"]
                    start = console.index(HEADER)
                    self.assertEqual([], report_differences(report, console_lines(report, console[start:], run.dir),
                                                            run.dir))
                    self.assertIn("  packets read     5", console[start:not_saved[0]])
                    self.assertEqual(rows(["No file could be written, so the report is above in this window instead:",
                                           "select it, copy it and send it to whoever asked you for it.", "",
                                           WAIT]), console[-4:])
                    continue
                self.assertEqual(0, status)
                self.assertEqual(1, len(files[saved_in]), files)
                self.assertEqual([], [name for kind, names in files.items() if kind != saved_in for name in names])
                path = run.folders[saved_in] / files[saved_in][0]
                self.assertEqual(rows([SAVED, windows_path(path), SEND, "", WAIT]), console[-5:])
                self.check_report_with_pen_test(report_lines(path.read_bytes()), run.dir / "Wintab32.dll")

    def test_without_a_driver_the_file_says_so_and_the_console_waits_all_the_same(self):
        with ConsoleRun(session, driver=None) as run:
            desktop = run.folders["Desktop"]
            # The console is looked at once the program has taken it as its
            # own: the file is made after.
            for _ in range(FILE_LOOKS):
                if files_in(desktop):
                    break
                time.sleep(0.1)
            console = run.wait_console(WAIT)
            self.assertEqual(1, run.press_enter())
        saved = files_in(desktop)
        self.assertEqual(1, len(saved), saved)
        self.assertEqual([f"no driver: Wintab32 cannot be loaded (tabreport, {BITS}-bit)"],
                         report_lines((desktop / saved[0]).read_bytes()))
        self.assertEqual(rows(["No tablet driver answers, so there was no pen test: the report says so.",
                               SAVED, windows_path(desktop / saved[0]), SEND, "", WAIT]), console[-6:])

    def test_from_a_command_prompt_with_output_redirected_the_report_is_as_ever(self):
        with ConsoleRun(session, command=("cmd", "/c", "tabreport.exe > report.txt")) as run:
            self.assertEqual(0, run.end())
        lines = report_lines((run.dir / "report.txt").read_bytes())
        self.assertEqual(HEADER, lines[0])
        self.assertEqual([], report_differences(EXPECTED.read_text(encoding="ascii").splitlines(), lines[2:], run.dir))
        self.assertEqual([], [name for path in run.folders.values() for name in files_in(path)])


if __name__ == "__main__":
    unittest.main()
