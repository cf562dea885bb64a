"""Where the pen lands, in tabreport.exe's report under Wine with the
simulated driver: a table of screens and mappings with the exact lines and
findings each gives, a scaled screen, copies of Wintab32.dll in real folders
of the prefix, a version resource that lies, and a 32-bit report on 64-bit
Windows."""

import os
import shutil
import struct
import subprocess
import unittest
from pathlib import Path

from harness import BITS, REPORT_TIME_LIMIT, WIN_DIR, WINE, WineSession, report_differences, windows_path

# The built-in tablet's default contexts: every one maps 15201 x 9501 counts
# (152.0 x 95.0 mm, 1.60) to 1024 x 768 pixels at 0,0 (1.33).
ALL_FOUR = ("the default digitizing context, the default system context, device 0's default digitizing context "
            "and device 0's default system context")
PROPORTIONS = 'use the driver\'s proportional setting ("force proportions"), which leaves part of the tablet unused'
SHADOW = ("  a Wintab32.dll lies in tabreport's own folder, {run}\\Wintab32.dll: it comes before "
          "C:\\windows\\system32\\Wintab32.dll in the search order, so a program with such a copy beside it loads the "
          "copy instead of the driver installed for all; remove copies that no tablet maker put there")
DIGITIZING = 'mapping of the default digitizing context "SimTab Default Context"'
SYSTEM = 'mapping of the default system context "SimTab System Context"'
DEVICE_DIGITIZING = 'mapping of device 0\'s default digitizing context "SimTab Default Context"'
DEVICE_SYSTEM = 'mapping of device 0\'s default system context "SimTab System Context"'
BUILT_IN_TABLET = "  tablet area      15201 x 9501 counts at 0,0, 152.0 x 95.0 mm, aspect ratio 1.60"
BUILT_IN_SCREEN = "  screen area      1024 x 768 pixels at 0,0, aspect ratio 1.33"


def setUpModule():
    global session
    session = unittest.enterModuleContext(WineSession())


class Report:
    """One run of tabreport.exe: its lines, each section by its heading."""

    def __init__(self, **options):
        self.dir, process = session.start_report(**options)
        self.exit_code = process.wait(timeout=REPORT_TIME_LIMIT)
        self.stderr = (self.dir / "stderr.txt").read_bytes()
        self.lines = (self.dir / "stdout.txt").read_bytes().decode("ascii").split("\r\n")[:-1]

    def section(self, heading):
        """The section's lines after its heading, up to the next empty line."""
        start = self.lines.index(heading) + 1
        end = self.lines.index("", start) if "" in self.lines[start:] else len(self.lines)
        return self.lines[start:end]

    def findings(self):
        return [line.replace(windows_path(self.dir), "{run}") for line in self.section("findings")]


class Layouts(unittest.TestCase):
    def test_each_screen_and_mapping_gives_its_lines_and_findings(self):
        rows = [  # (what, the screen's size or None for 1024 x 768, scenario, {heading: lines}, findings)
            ("the built-in mapping on a screen of its size", None, "",
             {DIGITIZING: [BUILT_IN_TABLET, BUILT_IN_SCREEN, "  monitor 1        all of it"]},
             [f"  {ALL_FOUR}: a circle drawn comes out 1.20 times as tall as wide (the tablet area's aspect ratio is "
              f"1.60, the screen area's 1.33): {PROPORTIONS}", SHADOW]),
            # 1024 x 768 of 1600 x 900 is 54% of the monitor.
            ("a wider screen", (1600, 900), "",
             {SYSTEM: [BUILT_IN_TABLET, BUILT_IN_SCREEN, "  monitor 1        part of it: 1024 x 768 at 0,0 (54%)"]},
             [f"  {ALL_FOUR} cover only part of monitor 1 (1024 x 768 at 0,0 of its 1600 x 900 at 0,0): the rest of it "
              "cannot be reached with the pen",
              f"  {ALL_FOUR}: a circle drawn comes out 1.20 times as tall as wide (the tablet area's aspect ratio is "
              f"1.60, the screen area's 1.33): {PROPORTIONS}", SHADOW]),
            # 800 x 600 of 1024 x 768: 38.96% of the area is off the monitor.
            ("a smaller screen", (800, 600), "",
             {DEVICE_SYSTEM: [BUILT_IN_TABLET, BUILT_IN_SCREEN, "  monitor 1        all of it",
                              "  off the monitors 38% of the screen area"]},
             [f"  {ALL_FOUR} reach beyond the desktop: 38% of their screen area lies on no monitor, where the cursor stops "
              "at the edge",
              f"  {ALL_FOUR}: a circle drawn comes out 1.20 times as tall as wide (the tablet area's aspect ratio is "
              f"1.60, the screen area's 1.33): {PROPORTIONS}", SHADOW]),
            # Each default context mapped by its own keys: the digitizing one
            # left of the desktop and past it, the system one on the left
            # half with half the tablet, device 0's system context on the
            # right half with the tablet's right half; device 0's digitizing
            # context as built in.
            ("each context mapped its own way", None,
             "mapping 3 screen -256 0 1280 768\n"
             "mapping 4 tablet 0 0 7600 9501\nmapping 4 screen 0 0 512 768\n"
             "mapping 500 tablet 7600 0 7601 9501\nmapping 500 screen 512 0 512 768\n",
             {DIGITIZING: [BUILT_IN_TABLET, "  screen area      1280 x 768 pixels at -256,0, aspect ratio 1.67",
                           "  monitor 1        all of it", "  off the monitors 20% of the screen area"],
              SYSTEM: ["  tablet area      7600 x 9501 counts at 0,0, 76.0 x 95.0 mm, aspect ratio 0.80",
                       "  screen area      512 x 768 pixels at 0,0, aspect ratio 0.67",
                       "  monitor 1        part of it: 512 x 768 at 0,0 (50%)"],
              DEVICE_DIGITIZING: [BUILT_IN_TABLET, BUILT_IN_SCREEN, "  monitor 1        all of it"],
              DEVICE_SYSTEM: ["  tablet area      7601 x 9501 counts at 7600,0, 76.0 x 95.0 mm, aspect ratio 0.80",
                              "  screen area      512 x 768 pixels at 512,0, aspect ratio 0.67",
                              "  monitor 1        part of it: 512 x 768 at 512,0 (50%)"]},
             ["  the default digitizing context reaches beyond the desktop: 20% of its screen area lies on no monitor, "
              "where the cursor stops at the edge",
              "  the default digitizing context: a circle drawn comes out 1.04 times as wide as tall (the tablet "
              f"area's aspect ratio is 1.60, the screen area's 1.67): {PROPORTIONS}",
              "  the default system context covers only part of monitor 1 (512 x 768 at 0,0 of its 1024 x 768 at 0,0): "
              "the rest of it cannot be reached with the pen",
              "  the default system context: a circle drawn comes out 1.20 times as tall as wide (the tablet area's "
              f"aspect ratio is 0.80, the screen area's 0.67): {PROPORTIONS}",
              "  device 0's default digitizing context: a circle drawn comes out 1.20 times as tall as wide (the "
              f"tablet area's aspect ratio is 1.60, the screen area's 1.33): {PROPORTIONS}",
              "  device 0's default system context covers only part of monitor 1 (512 x 768 at 512,0 of its 1024 x 768 "
              "at 0,0): the rest of it cannot be reached with the pen",
              "  device 0's default system context: a circle drawn comes out 1.20 times as tall as wide (the tablet "
              f"area's aspect ratio is 0.80, the screen area's 0.67): {PROPORTIONS}",
              "  the default contexts map the tablet to different screen areas: 1280 x 768 at -256,0 (the default "
              "digitizing context), 512 x 768 at 0,0 (the default system context), 1024 x 768 at 0,0 (device 0's "
              "default digitizing context) and 512 x 768 at 512,0 (device 0's default system context): programs "
              "that use different ones put the pen in different places", SHADOW]),
            # Device 1 answers only what the scenario maps: a digitizing
            # context left of the desktop, on no monitor, without axes.
            ("a second device mapped off every monitor", None,
             "info 1 4 dword 2\nmapping 401 screen -1024 0 1024 768\n",
             {'mapping of device 1\'s default digitizing context "SimTab Default Context"': [
                 "  tablet area      15201 x 9501 counts at 0,0, aspect ratio 1.60",
                 "  screen area      1024 x 768 pixels at -1024,0, aspect ratio 1.33",
                 "  monitor 1        none of it", "  off the monitors 100% of the screen area"]},
             [f"  {ALL_FOUR}: a circle drawn comes out 1.20 times as tall as wide (the tablet area's aspect ratio is "
              f"1.60, the screen area's 1.33): {PROPORTIONS}",
              "  device 1's default digitizing context maps the tablet to 1024 x 768 pixels at -1024,0, on no monitor: "
              "the pen cannot place the cursor",
              "  the default contexts map the tablet to different screen areas: 1024 x 768 at 0,0 (the default "
              "digitizing context, the default system context, device 0's default digitizing context, device 0's "
              "default system context) and 1024 x 768 at -1024,0 (device 1's default digitizing context): programs "
              "that use different ones put the pen in different places", SHADOW]),
        ]
        for what, screen, scenario, sections, findings in rows:
            with self.subTest(what):
                r = Report(scenario=scenario, screen=screen)
                self.assertEqual(b"", r.stderr)
                width, height = screen or (1024, 768)
                self.assertEqual(f"  area             {width} x {height} at 0,0", r.section("monitor 1 \\\\.\\DISPLAY1")[0])
                for heading, lines in sections.items():
                    self.assertEqual(lines, r.section(heading))
                self.assertEqual(findings, r.findings())
                self.assertNotIn("scenario error", "\n".join(r.dir.joinpath("simtab.log").read_text().splitlines()))

    def test_a_scaled_screen_and_a_screen_area_taken_at_its_scaled_size(self):
        # Wine scales every program by the user's DPI setting: 144 is 150%.
        # 1024 x 768 at 150% is 683 x 512 to a program that is not DPI aware,
        # and a driver that took the screen's size as such a program maps the
        # tablet there.
        scenario = "".join(f"mapping {c} screen 0 0 683 512\n" for c in (3, 4, 400, 500))
        set_dpi(144)
        try:
            r = Report(scenario=scenario)
        finally:
            set_dpi(96)
        self.assertEqual("  system DPI       144 (150%)", r.section("screens")[2])
        self.assertEqual("  DPI              144 (150%)", r.section("monitor 1 \\\\.\\DISPLAY1")[3])
        self.assertEqual([
            f"  {ALL_FOUR} cover only part of monitor 1 (683 x 512 at 0,0 of its 1024 x 768 at 0,0): the rest of it "
            "cannot be reached with the pen",
            f"  {ALL_FOUR}: a circle drawn comes out 1.20 times as tall as wide (the tablet area's aspect ratio is "
            f"1.60, the screen area's 1.33): {PROPORTIONS}",
            f"  {ALL_FOUR}: the screen area, 683 x 512, is monitor 1's size at 150% (144 DPI) as a program that is "
            "not DPI aware sees it: the pen stops short of the monitor's right and bottom edges",
            "  monitor 1 is scaled to 150% (144 DPI): programs that are not DPI aware see it as 683 x 512 pixels and "
            "are enlarged by Windows; one that places the pen itself may draw off the pen tip or stop short of the "
            "edges (its Compatibility settings for high DPI can help)", SHADOW], r.findings())


class DriverFiles(unittest.TestCase):
    def test_copies_in_the_folders_of_the_search_order(self):
        # Beside the program the simulated driver, which answers; in the
        # system folder Wine's own; in the Windows folder a file of that name
        # that is no library; in a folder put first on PATH another copy of
        # the simulated driver. That folder's name is not ASCII: the report
        # writes its letter as the bytes of its UTF-8 form.
        drive = session.prefix / "drive_c"
        tools = drive / "tools-\u00e9"
        tools.mkdir()
        shutil.copy(WIN_DIR / "simtab" / "standard" / "Wintab32.dll", tools)
        (drive / "windows" / "Wintab32.dll").write_bytes(b"not a library")
        try:
            r = Report(environment={"WINEPATH": "C:\\tools-\u00e9"})
        finally:
            shutil.rmtree(tools)
            (drive / "windows" / "Wintab32.dll").unlink()
        self.assertEqual([], report_differences([
            r"  program folder   C:\tabtest",
            r"  system folder    C:\windows\system32",
            r"  Windows folder   C:\windows",
            r"  PATH             C:\tools-\xC3\xA9; C:\windows\system32\wbem; C:\windows\system32\WindowsPowershell\v1.0",
            r"  found            C:\tabtest\Wintab32.dll (the one that answered): * bytes, written * UTC, version 1.4.0.0",
            r"  found            C:\windows\system32\Wintab32.dll: * bytes, written * UTC, no version information",
            r"  found            C:\windows\Wintab32.dll: 13 bytes, written * UTC, not a library",
            r"  found            C:\tools-\xC3\xA9\Wintab32.dll: * bytes, written * UTC, version 1.4.0.0",
        ], r.section("Wintab32.dll on the search path"), r.dir))
        self.assertEqual([SHADOW], r.findings()[-1:])

    def test_a_program_folder_whose_name_is_not_ascii_is_named_in_ascii(self):
        # tabreport and the simulated driver beside it in a folder with a
        # letter outside ASCII in its name: the library line names the file
        # that answered as the driver file section does, the letter as the
        # bytes of its UTF-8 form, and the whole report stays ASCII.
        folder, env = session.prepare()
        program = folder / "tools-\u00e9"
        program.mkdir()
        shutil.copy(WIN_DIR / "tabreport.exe", program)
        shutil.move(folder / "Wintab32.dll", program)
        with open(folder / "stdout.txt", "wb") as out:
            subprocess.run([WINE, "tools-\u00e9\\tabreport.exe"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=subprocess.DEVNULL, timeout=REPORT_TIME_LIMIT, check=True)
        report = (folder / "stdout.txt").read_bytes()
        self.assertEqual(b"", bytes(c for c in report if c > 0x7E), "bytes outside ASCII")
        driver = windows_path(program).replace("\u00e9", r"\xC3\xA9") + "\\Wintab32.dll"
        lines = report.decode("ascii").split("\r\n")
        self.assertEqual(f"library: {driver}", lines[1])
        self.assertIn(f"  path             {driver}", lines)

    def test_a_program_in_the_windows_folder_finds_the_copy_there_once(self):
        # tabreport and the simulated driver in the Windows folder: the
        # loader looks there once, so its copy is found once, and the copy
        # beside the program comes before the system folder's.
        windows = session.prefix / "drive_c" / "windows"
        folder, env = session.prepare()
        shutil.copy(WIN_DIR / "tabreport.exe", windows)
        shutil.move(folder / "Wintab32.dll", windows)
        try:
            with open(folder / "stdout.txt", "wb") as out:
                subprocess.run([WINE, "C:\\windows\\tabreport.exe"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=out, stderr=subprocess.DEVNULL, timeout=REPORT_TIME_LIMIT, check=True)
        finally:
            (windows / "tabreport.exe").unlink()
            (windows / "Wintab32.dll").unlink()
        lines = (folder / "stdout.txt").read_bytes().decode("ascii").split("\r\n")
        found = [line.split(": ")[0] for line in lines if line.startswith("  found ")]
        system = lines[lines.index("Wintab32.dll on the search path") + 2][len("  system folder    "):].split(" ")[0]
        self.assertEqual([r"  found            C:\windows\Wintab32.dll (the one that answered)",
                          f"  found            {system}\\Wintab32.dll"], found)

    def test_a_version_resource_that_lies_is_read_as_far_as_it_goes(self):
        # The version information's first block says it is 65535 bytes long.
        def lie(folder):
            driver = folder / "Wintab32.dll"
            data = bytearray(driver.read_bytes())
            at = data.index("VS_VERSION_INFO".encode("utf-16-le")) - 6
            lie.size = struct.unpack_from("<H", data, at)[0]
            struct.pack_into("<H", data, at, 0xFFFF)
            driver.write_bytes(data)

        r = Report(ready=lie)
        self.assertEqual([], report_differences([
            r"  path             C:\tabtest\Wintab32.dll",
            "  size             * bytes",
            "  last written     * UTC",
            '  file version     1.4.0.0 "1.4.0.0"',
            '  product version  1.4.0.0 "1.4 (simulated)"',
            '  company          "tabtest project"',
            '  product          "SimTab"',
            '  description      "SimTab simulated Wintab driver"',
            f"  version problem  a block at byte 0 says 65535 bytes where {lie.size} are left: read as far as it goes",
        ], r.section("driver file"), r.dir))

    @unittest.skipUnless(BITS == 64 and "32" in os.environ.get("TABTEST_WINE_BITS", "32,64").split(","),
                         "a 32-bit program on 64-bit Windows: the 64-bit prefix, where 32-bit programs run")
    def test_a_32_bit_report_on_64_bit_windows_searches_the_32_bit_system_folder(self):
        win32 = Path(str(WIN_DIR).replace("win64", "win32"))

        def thirty_two_bit(folder):
            shutil.copy(win32 / "tabreport.exe", folder)
            shutil.copy(win32 / "simtab" / "standard" / "Wintab32.dll", folder)

        r = Report(ready=thirty_two_bit)
        self.assertEqual("Wintab driver report (tabreport, 32-bit)", r.lines[0])
        search = r.section("Wintab32.dll on the search path")
        self.assertEqual(r"  system folder    C:\windows\syswow64 (the 32-bit one: a 32-bit program on 64-bit Windows)",
                         search[1])
        self.assertEqual([], report_differences([
            r"  found            C:\tabtest\Wintab32.dll (the one that answered): * bytes, written * UTC, version 1.4.0.0",
            r"  found            C:\windows\syswow64\Wintab32.dll: * bytes, written * UTC, no version information",
        ], search[4:], r.dir))


def set_dpi(dpi):
    """The user's DPI setting in the session's prefix, read by each program
    as it starts."""
    subprocess.run([WINE, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], env=session.env("en"), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    unittest.main()
