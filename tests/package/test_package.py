#!/usr/bin/env python3
"""The release of scripts/package, made twice from copies of these sources in
two folders, in two time zones, under two umasks, once dated by a commit and
once by SOURCE_DATE_EPOCH: the programs, the zips and SHA256SUMS are the same
bytes; each zip holds the programs of its bitness and the read-me, dated with
that date; the sums check. Needs no Wine."""
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "static"))
from test_executable import FORMAT, PortableExecutable  # noqa: E402

# An even second: zip stores times in steps of two.
EPOCH = 1700000000
# (folder, TZ, umask, dated by) of each run. The POSIX zones need no time zone
# data and are 26 hours apart, so that even the local dates differ.
RUNS = [("one", "XST-14", 0o022, "commit"), ("two/deeper", "YST12", 0o077, "SOURCE_DATE_EPOCH")]
VERSION = re.search(r"^project\(tabtest VERSION ([0-9.]+)",
                    (SOURCE / "CMakeLists.txt").read_text(), re.M).group(1)
ZIPS = {bits: f"tabtest-{VERSION}-win{bits}.zip" for bits in (32, 64)}
SIZE_LIMIT_32 = 24576   # bytes, the 32-bit tabtest.exe
GUI, CONSOLE = 2, 3     # PE subsystems
# The libraries each program needs: tabreport names the user's folders with SHELL32.
LIBRARIES = {"tabtest.exe": ["KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL"],
             "tabreport.exe": ["GDI32.DLL", "KERNEL32.DLL", "MSVCRT.DLL", "SHELL32.DLL", "USER32.DLL"]}


def copy_sources(target):
    """The files of the work tree as they are, without what git ignores."""
    listed = subprocess.run(
        ["git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout
    for name in map(os.fsdecode, filter(None, listed.split(b"\0"))):
        if (SOURCE / name).is_file():   # a deleted file stays listed until committed
            (target / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(SOURCE / name, target / name)


def commit(tree):
    """Makes the tree a git clone whose one commit is dated EPOCH."""
    date = f"@{EPOCH} +0000"
    environment = {**os.environ, "GIT_AUTHOR_DATE": date, "GIT_COMMITTER_DATE": date}
    identity = ["-c", "user.name=tabtest", "-c", "user.email=tabtest@example.invalid", "-c", "commit.gpgsign=false"]
    for command in (["init", "-q"], ["add", "-A"], [*identity, "commit", "-q", "--no-verify", "-m", "sources"]):
        subprocess.run(["git", "-C", tree, *command], env=environment, check=True, capture_output=True)


def without_date():
    return {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}


def run_package(tree, environment, umask=0o022):
    return subprocess.run(["scripts/package"], cwd=tree, env=environment, umask=umask,
                          capture_output=True, text=True)


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


class TheRelease(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temporary = tempfile.TemporaryDirectory()
        cls.trees = []
        for folder, tz, umask, dated_by in RUNS:
            tree = Path(cls.temporary.name) / folder
            copy_sources(tree)
            environment = {**without_date(), "TZ": tz}
            if dated_by == "commit":
                commit(tree)
            else:
                environment["SOURCE_DATE_EPOCH"] = str(EPOCH)
            result = run_package(tree, environment, umask)
            if result.returncode != 0:
                cls.temporary.cleanup()
                raise AssertionError(f"scripts/package in {tree} ended with {result.returncode}:\n"
                                     f"{result.stdout}{result.stderr}")
            cls.trees.append(tree)
        cls.dist = cls.trees[0] / "dist"

    @classmethod
    def tearDownClass(cls):
        cls.temporary.cleanup()

    def test_both_runs_give_the_same_bytes(self):
        def made(tree):
            return sorted(str(p.relative_to(tree)) for p in
                          [*tree.glob("build/package-win*/*.exe"), *tree.glob("dist/*")])

        one, two = self.trees
        files = made(one)
        self.assertEqual(files, made(two))
        self.assertLessEqual({"build/package-win32/tabtest.exe", "build/package-win64/tabtest.exe",
                              "dist/SHA256SUMS", *(f"dist/{name}" for name in ZIPS.values())}, set(files))
        for path in files:
            with self.subTest(file=path):
                a, b = (one / path).read_bytes(), (two / path).read_bytes()
                self.assertTrue(a == b, f"{path} differs first at byte {first_difference(a, b)}")

    def test_dist_is_the_two_zips_and_their_sums(self):
        self.assertEqual({"SHA256SUMS", *ZIPS.values()}, {p.name for p in self.dist.iterdir()})
        listed = [line.split()[1] for line in (self.dist / "SHA256SUMS").read_text().splitlines()]
        self.assertEqual([ZIPS[32], ZIPS[64]], listed)
        check = subprocess.run(["sha256sum", "-c", "--strict", "SHA256SUMS"], cwd=self.dist,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(0, check.returncode, check.stdout)

    def test_each_zip_holds_the_programs_of_its_bitness_and_the_read_me(self):
        stamp = datetime.datetime.fromtimestamp(EPOCH, datetime.timezone.utc).timetuple()[:6]
        for bits, name in ZIPS.items():
            with self.subTest(zip=name), zipfile.ZipFile(self.dist / name) as archive:
                entries = archive.infolist()
                names = [e.filename for e in entries]
                self.assertEqual("README.txt", names[-1])
                programs = names[:-1]
                self.assertEqual(["tabtest.exe", "tabreport.exe"], programs)
                for entry in entries:
                    mode = 0o644 if entry.filename == "README.txt" else 0o755
                    # No extra fields: they would carry the builder's user and group.
                    self.assertEqual((stamp, mode, b""),
                                     (entry.date_time, entry.external_attr >> 16 & 0o777, entry.extra),
                                     entry.filename)

                readme = archive.read("README.txt").decode("ascii")   # any editor reads ASCII
                self.assertNotIn("\n", readme.replace("\r\n", ""), "a line end without CR")
                for program in programs:
                    self.assertIn(program, readme)
                    path = Path(self.temporary.name) / f"win{bits}-{program}"
                    path.write_bytes(archive.read(program))
                    exe = PortableExecutable(path)
                    self.assertEqual(FORMAT[bits], (exe.machine, exe.magic), program)
                    self.assertEqual(GUI if program == "tabtest.exe" else CONSOLE, exe.subsystem, program)
                    self.assertEqual(LIBRARIES[program], sorted(exe.imports()), program)
                    if program == "tabtest.exe" and bits == 32:
                        self.assertLessEqual(len(exe.data), SIZE_LIMIT_32)

    def test_without_a_commit_or_a_date_it_stops_before_building(self):
        tree = Path(self.temporary.name) / "no-date"
        copy_sources(tree)
        # Not a git clone, nor inside one.
        result = run_package(tree, {**without_date(), "GIT_CEILING_DIRECTORIES": str(tree.parent)})
        self.assertEqual(1, result.returncode)
        self.assertEqual(1, len(result.stderr.splitlines()), result.stderr)
        self.assertIn("SOURCE_DATE_EPOCH", result.stderr)
        self.assertFalse((tree / "build").exists())


if __name__ == "__main__":
    unittest.main()
