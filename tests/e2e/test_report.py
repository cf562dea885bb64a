"""tabreport.exe under Wine with the simulated driver: the whole report of
the default tablet against a reviewed file, a table of driver faults, no
driver, usage, output that cannot be written, and the report written into a
file by -o."""

import re
import unittest
from pathlib import Path

from harness import BITS, REPORT_TIME_LIMIT, Call, WineSession, report_differences, windows_path

HERE = Path(__file__).resolve().parent
EXPECTED = HERE / "report-default.txt"
README = HERE.parents[1] / "README.md"
ANSWER_LIMIT = 4096     # the most bytes of an answer the program reads
HEADER = f"Wintab driver report (tabreport, {BITS}-bit)"
USAGE_START = "Usage: tabreport [--help | /?]"


def setUpModule():
    global session
    session = unittest.enterModuleContext(WineSession())


class Run:
    """One run of tabreport.exe: its folder, exit code, output and the
    driver's log."""

    def __init__(self, folder, exit_code):
        self.dir = folder
        self.exit_code = exit_code
        self.stdout = (folder / "stdout.txt").read_bytes()
        self.stderr = (folder / "stderr.txt").read_bytes()
        log = folder / "simtab.log"
        self.log = log.read_text(encoding="utf-8").splitlines() if log.exists() else []

    @property
    def lines(self):
        """Standard output as lines; every line must end in CR LF, as a text
        file on Windows does."""
        text = self.stdout.decode("ascii")
        lines = text.split("\r\n")
        if lines[-1] != "" or any("\n" in line or "\r" in line for line in lines):
            raise AssertionError(f"lines not ended by CR LF: {text[:200]!r}")
        return lines[:-1]

    def field(self, label):
        """The value of the field line with this label (the first one)."""
        for line in self.lines:
            if line.startswith(f"  {label} "):
                return line[2 + len(label):].strip()
        return None

    def headings(self):
        """The report's headings: after its first two lines, those that are
        neither empty nor a field."""
        return [line for line in self.lines[2:] if line and not line.startswith(" ")]


def run_report(scenario="", driver="standard", args=(), stdout_path=None, file_size_limit=None):
    """Runs tabreport.exe in a new run folder with the simulated driver (or
    none); standard output and error go to files of the folder, or standard
    output to stdout_path."""
    folder, process = session.start_report(args, scenario, driver, stdout=stdout_path, file_size_limit=file_size_limit)
    exit_code = process.wait(timeout=REPORT_TIME_LIMIT)
    if stdout_path is not None:
        (folder / "stdout.txt").write_bytes(b"")
    return Run(folder, exit_code)


def size_questions_first(log):
    """The problems with the driver calls in the log: an answer fetched
    without its size asked just before, or fetched although larger than the
    program's buffer."""
    problems = []
    sizes = {}
    for call in (Call(line) for line in log if line.startswith("WTInfoA ")):
        category, index, output = call.args
        if output == "null":
            sizes[category, index] = call.result
        elif (category, index) not in sizes:
            problems.append(f"{call.line}: no size question before")
        elif sizes.pop((category, index)) > ANSWER_LIMIT:
            problems.append(f"{call.line}: fetched an answer larger than {ANSWER_LIMIT} bytes")
    return problems


class DefaultTablet(unittest.TestCase):
    def test_the_whole_report_is_the_reviewed_one(self):
        r = run_report()
        self.assertEqual(0, r.exit_code, r.stderr)
        self.assertEqual(b"", r.stderr)
        lines = r.lines
        # The two lines that name the program's bitness and the library
        # loaded differ by bitness and run; the rest is the same everywhere
        # but for the files' sizes and times.
        self.assertEqual(HEADER, lines[0])
        self.assertEqual(f"library: {windows_path(r.dir / 'Wintab32.dll')}", lines[1])
        self.assertEqual([], report_differences(EXPECTED.read_text(encoding="ascii").splitlines(), lines[2:], r.dir))
        self.assertEqual([], size_questions_first(r.log))
        # Only the driver's log and the captured output are new in its folder.
        self.assertEqual({"scenario.txt", "simtab.log", "stderr.txt", "stdout.txt", "tabreport.exe", "tabtest.exe",
                          "Wintab32.dll"}, {path.name for path in r.dir.iterdir()})
        self.assertEqual("detach", r.log[-1], "the library is released before the program ends")

    def test_the_readme_shows_the_reviewed_report(self):
        readme = README.read_text(encoding="utf-8")
        sample = re.search(r"\n    (Wintab driver report \(tabreport, 32-bit\)\n(?:    .*\n|\n)*)", readme)
        self.assertIsNotNone(sample, "no sample report in the README")
        lines = [line[4:] for line in sample[1].rstrip("\n").split("\n")]
        self.assertEqual([], report_differences(EXPECTED.read_text(encoding="ascii").splitlines(), lines[2:]))


class Faults(unittest.TestCase):
    def test_answers_that_cannot_be_read_say_why(self):
        rows = [  # (what, scenario, label of the field or "" for a heading, the line)
            ("a name of 70000 bytes", "info 100 1 fill 65 69999", "",
             "device 0 (answer of 70000 bytes, not read)"),
            ("a text as long as the buffer", f"info 1 1 fill 66 {ANSWER_LIMIT - 1}", "IFC_WINTABID",
             '"' + "B" * (ANSWER_LIMIT - 1) + '"'),
            ("a size question answering four billion bytes", "sizequery 1 1 4294967295", "IFC_WINTABID",
             "(answer of 4294967295 bytes, not read)"),
            ("an unterminated name", "info 200 1 bytes 50 65 6E", "", 'cursor 0 "Pen" (unterminated)'),
            ("button names cut short", "info 200 6 bytes 54 69 70 00 53", "CSR_BTNNAMES",
             '"Tip" "S" (unterminated)'),
            ("quotes, control characters and code page letters", "info 1 1 bytes 41 22 5C 0A E4 00",
             "IFC_WINTABID", r'"A\"\\\x0A\xE4"'),
            ("an array of part of an element", "info 200 11 bytes 01 02 03 04 05", "CSR_NPRESPONSE",
             "(answer of 5 bytes, expected a multiple of 4)"),
            ("three axes and part of one", "info 100 17 fill 0 51", "DVC_ORIENTATION",
             "(answer of 52 bytes, expected 48)"),
            ("a fetch reporting fewer bytes than the size question", "result 100 12 12", "DVC_X",
             "(answer of 16 bytes, but 12 when fetched)"),
            ("a size question reporting more than the fetch", "sizequery 100 13 20", "DVC_Y",
             "(answer of 20 bytes, but 16 when fetched)"),
            ("a fetch reporting bytes it does not write", "nowrite 1 6", "IFC_NCONTEXTS", "0"),
            ("no answer", "info 100 19 none", "DVC_PNPID", "(no answer)"),
            ("a context record too long", "info 3 0 fill 65 199", "",
             "default digitizing context (answer of 200 bytes, expected 172)"),
            ("a context name of 40 characters", "context lcName " + "N" * 40, "",
             'default digitizing context "' + "N" * 40 + '" (unterminated)'),
            ("a count of 2 bytes", "info 1 5 word 2", "IFC_NCURSORS", "(answer of 2 bytes, expected 4)"),
        ]
        for what, scenario, label, line in rows:
            with self.subTest(what):
                r = run_report(scenario)
                self.assertEqual((0, b""), (r.exit_code, r.stderr))
                if label:
                    self.assertEqual(line, r.field(label))
                else:
                    self.assertIn(line, r.headings())
                self.assertEqual([], size_questions_first(r.log))

    def test_counts_of_four_billion_report_a_hundred_of_each_kind(self):
        r = run_report("info 1 4 dword 4000000000\ninfo 1 5 dword 4294967295\n")
        self.assertEqual((0, b""), (r.exit_code, r.stderr))
        self.assertEqual("4000000000 (more than 100: the first 100 reported)", r.field("IFC_NDEVICES"))
        headings = r.headings()
        headings = headings[:headings.index("screens")]
        self.assertEqual(4 + 100 + 100 + 2 + 200, len(headings))
        self.assertIn("device 99 (no answer)", headings)
        self.assertIn("cursor 99 (no answer)", headings)
        self.assertIn("device 99 default system context (no answer)", headings)
        categories = {Call(line).args[0] for line in r.log if line.startswith("WTInfoA ")}
        self.assertEqual(set(range(100, 200)), {c for c in categories if 100 <= c < 200})
        self.assertLess(max(categories), 600)
        self.assertEqual([], size_questions_first(r.log))


class NoDriver(unittest.TestCase):
    def test_no_library_or_no_wtinfoa_is_one_line_and_exit_status_1(self):
        cannot_load = f"no driver: Wintab32 cannot be loaded (tabreport, {BITS}-bit)"
        rows = [  # (what, driver, scenario, the line, {path} the library's)
            ("no library", None, "", cannot_load),
            ("a library that refuses to load", "standard", "load fail", cannot_load),
            ("no function at ordinal 20", "misnumbered", "",
             f"no driver: {{path}} has no WTInfoA at ordinal 20 (tabreport, {BITS}-bit)"),
        ]
        for what, driver, scenario, line in rows:
            with self.subTest(what):
                r = run_report(scenario, driver=driver)
                self.assertEqual(1, r.exit_code)
                self.assertEqual([line.format(path=windows_path(r.dir / "Wintab32.dll"))], r.lines)
                self.assertEqual(b"", r.stderr)

    def test_a_driver_that_answers_nothing_gives_the_fixed_sections(self):
        r = run_report("info 1 1 none\ninfo 1 2 none\ninfo 1 3 none\ninfo 1 4 none\ninfo 1 5 none\n"
                       "info 1 9 none\ninfo 3 0 none\ninfo 4 0 none\n")
        self.assertEqual(0, r.exit_code)
        # The contexts still answer field by field, so their mappings are
        # there; no device, no other context.
        self.assertEqual(["interface", "status", "default digitizing context (no answer)",
                          "default system context (no answer)", "screens", r"monitor 1 \\.\DISPLAY1", "driver file",
                          "Wintab32.dll on the search path",
                          'mapping of the default digitizing context "SimTab Default Context"',
                          'mapping of the default system context "SimTab System Context"', "findings"], r.headings())
        self.assertEqual("(no answer)", r.field("IFC_WINTABID"))


class Usage(unittest.TestCase):
    def test_help_on_standard_output_other_arguments_on_standard_error(self):
        rows = [  # (arguments, exit status, usage on standard output)
            (["--help"], 0, True),
            (["/?"], 0, True),
            (["x"], 2, False),
            (["-h"], 2, False),
            (["--HELP"], 2, False),
            (["--help", "x"], 2, False),
            (["-o"], 2, False),
            (["--pen", "--output"], 2, False),
        ]
        for args, status, on_stdout in rows:
            with self.subTest(args=args):
                r = run_report(args=args)
                usage, other = (r.stdout, r.stderr) if on_stdout else (r.stderr, r.stdout)
                self.assertEqual(status, r.exit_code)
                self.assertTrue(usage.startswith(USAGE_START.encode()), usage)
                self.assertIn(b"tabreport > report.txt", usage)
                self.assertEqual(b"", other)
                self.assertFalse(any(line.startswith("WTInfoA") for line in r.log), "the driver was asked")

    def test_output_that_cannot_be_written_is_exit_status_3(self):
        r = run_report(stdout_path="/dev/full")
        self.assertEqual(3, r.exit_code)
        self.assertEqual(b"tabreport: standard output could not be written\r\n", r.stderr)


class OutputFile(unittest.TestCase):
    def test_a_file_gets_exactly_what_standard_output_would_and_nothing_is_printed(self):
        # Its name outside the code page: Greek and Japanese.
        name = "Σχέδια デスク.txt"
        rows = [  # (what, arguments before -o, scenario, driver, exit status)
            ("the report", [], "", "standard", 0),
            ("no driver", [], "", None, 1),
            ("a pen test the driver opens no context for", ["--pen", "1"], "open fail", "standard", 4),
        ]
        for what, args, scenario, driver, status in rows:
            with self.subTest(what):
                printed = run_report(scenario, driver, args)
                written = run_report(scenario, driver, [*args, "-o", name])
                self.assertEqual((status, status), (printed.exit_code, written.exit_code))
                self.assertEqual((b"", b""), (written.stdout, written.stderr))
                # Only the library's path, which names the run's folder, may differ.
                folder = windows_path(written.dir).encode()
                self.assertEqual(printed.stdout.replace(windows_path(printed.dir).encode(), folder),
                                 (written.dir / name).read_bytes())

    def test_with_a_pen_test_the_summary_goes_into_the_file(self):
        r = run_report("proximity in\npen 1000 2000\npressure 512\n", args=["--pen", "1", "--output", "r.txt"])
        self.assertEqual((0, b"", b""), (r.exit_code, r.stdout, r.stderr))
        r.stdout = (r.dir / "r.txt").read_bytes()
        self.assertEqual([], report_differences(EXPECTED.read_text(encoding="ascii").splitlines(),
                                                r.lines[2:r.lines.index("pen test") - 1], r.dir))
        self.assertEqual("3", r.field("packets read"))

    def test_a_file_that_cannot_be_written_whole_is_one_line_exit_status_3_and_no_file(self):
        places = Path(session.dir) / "places"
        places.mkdir()
        (places / "folder").mkdir()
        (places / "older.txt").write_bytes(b"an older report\r\n")
        rows = [  # (what, the file's name, bytes a file may hold, what is left in the folder)
            ("a folder", "folder", None, ["folder", "older.txt"]),
            ("a folder that does not exist", r"missing\report.txt", None, ["folder", "older.txt"]),
            # The report is about 9 KB: the file takes 4 KB, then the disk is
            # full. Neither the older report nor the part is left.
            ("a disk that fills up, over an older report", "older.txt", 4096, ["folder"]),
        ]
        for what, name, limit, left in rows:
            with self.subTest(what):
                path = windows_path(places) + "\\" + name
                r = run_report(args=["-o", path], file_size_limit=limit)
                self.assertEqual((3, b""), (r.exit_code, r.stdout))
                self.assertRegex(r.stderr.decode("ascii"), "^" + re.escape(f"tabreport: cannot write {path}: ")
                                 + r"\S[^\r\n]*\r\n$")
                self.assertEqual(left, sorted(p.name for p in places.iterdir()))
                self.assertEqual([], list((places / "folder").iterdir()))


if __name__ == "__main__":
    unittest.main()
