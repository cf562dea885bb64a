"""The unit tests built as a Windows program of the bitness under test, run
under Wine: the field texts computed by that build (the 32-bit one computes in
x87 registers), and the run-time driver binding against the simulated driver
with Wine's real loader."""

import shutil
import subprocess
import unittest

from harness import WINE, WIN_DIR, WineSession, windows_path


def setUpModule():
    global session
    session = unittest.enterModuleContext(WineSession())


class WindowsUnitTests(unittest.TestCase):
    def test_pass_in_the_windows_build(self):
        folder = session.dir / "windows-units"
        folder.mkdir()
        shutil.copy(WIN_DIR / "windows_tests.exe", folder)
        env = session.env("en", ";wintab32=n")
        env["SIMTAB_VARIANTS"] = windows_path(WIN_DIR / "simtab")
        with open(folder / "output.txt", "w+b") as output:
            done = subprocess.run([WINE, str(folder / "windows_tests.exe")], cwd=folder, env=env,
                                  stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                  timeout=600)
            output.seek(0)
            text = output.read().decode("utf-8", "replace")
        print(text[-3000:])
        self.assertEqual(0, done.returncode, text[-3000:])
        self.assertIn("[  PASSED  ]", text)


if __name__ == "__main__":
    unittest.main()
