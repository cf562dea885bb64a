"""The demo of `scripts/run --driver wine`: tabtest under Wine's own tablet
driver (wintab32=b) on Xorg with the xtablet stylus, a pen stroke played over
the dialog, and a screenshot of the dialog showing its last packet.

    python3 scripts/wine-demo.py LANG SHOT    (TABTEST_BITS picks the build)

Prints the screenshot's path; exits 1 with one line when something fails.
"""

import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from harness import WINE_DRIVER, WineSession, xtablet  # noqa: E402  (its folder is put on the path just above)

PEN_X, PEN_Y, PEN_BUTTONS = 1011, 1012, 1013
PACE = 15   # milliseconds between moves: Wine's queue holds 10 packets


def stroke(dialog):
    """A pen script that draws across the dialog's lower half with the tip
    down for its second half, ending in proximity; answers it and the last
    move's device counts."""
    left = dialog["x"] + dialog["w"] // 5
    top = dialog["y"] + dialog["h"] // 2
    moves = [xtablet.device_point(left + 12 * i, top + 5 * i) for i in range(13)]
    script = [f"stylus in {moves[0][0]} {moves[0][1]}", "wait 30"]
    for i, (x, y) in enumerate(moves[1:], 1):
        if i == 7:
            script += ["down 1", f"wait {PACE}"]
        script += [f"move {x} {y} {min(1023, 80 * i)} {i} {-i}", f"wait {PACE}"]
    return "\n".join(script), moves[-1]


def main(lang, shot):
    with WineSession(tablet=True) as session:
        # Debian's Wine does not find its own fonts; Marlett draws the close box.
        shutil.copy("/usr/share/wine/fonts/marlett.ttf", session.prefix / "drive_c" / "windows" / "Fonts")
        with session.start(driver=WINE_DRIVER, lang=lang) as app:
            app.probe(["wait-dialog", "dump"])
            script, (x, y) = stroke(app.dialog)
            session.tablet.play(script)
            # Wine's Y counts from the bottom of the tablet; the tip is 0x2.
            app.probe([f"wait-text {PEN_X} {x}", f"wait-text {PEN_Y} {xtablet.MAX_Y - y}",
                       f"wait-text {PEN_BUTTONS} 2", "sleep 300", "dump"])
            d = app.dialog
            Path(shot).parent.mkdir(parents=True, exist_ok=True)
            subprocess.run(["import", "-display", session.display, "-window", "root",
                            "-crop", f"{d['w']}x{d['h']}+{d['x']}+{d['y']}", "+repage", shot], check=True)
            session.tablet.play("up 1\nout")
            app.close_by_pointer()
    print(shot)


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except (AssertionError, RuntimeError, OSError, subprocess.CalledProcessError) as error:
        print(f"run: the demo with Wine's driver failed: {str(error).splitlines()[0]}", file=sys.stderr)
        sys.exit(1)
