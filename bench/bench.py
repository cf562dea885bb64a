"""Benchmarks of tabtest beside its floor, the baseline program
(bench/baseline.cpp), under Wine with the simulated tablet driver, and of
tabreport's pen test against a stream of packets. Prints one table of figures
and the target lines; see README.md, "Benchmarks".

Every figure comes from this one run: the two programs take turns (in the
order AB, then BA, ...) in each round, so that the load of the machine falls
on both alike, and each figure is set beside the other program's.

    python3 bench/bench.py     (scripts/bench builds first, then runs this)

The build and the Wine loader are the end-to-end harness's: TABTEST_BITS 32
or 64 picks build/win32 or build/win64 (TABTEST_WIN_DIR names another tree),
which must hold tabtest.exe, baseline.exe, benchrun.exe, probe.exe,
tabreport.exe and the simulated driver.
"""

import collections
import os
import platform
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
try:
    from harness import BITS, WIN_DIR, WINE, Call, WineSession, driver_log, parse_line, windows_path  # noqa: E402
except (RuntimeError, ValueError) as error:
    sys.exit(f"bench: {error}: set TABTEST_BITS to 32 or 64, or run scripts/bench [--bits 32|64]")

PROGRAM, BASELINE = "tabtest.exe", "baseline.exe"
PROGRAMS = (PROGRAM, BASELINE)
ROUNDS = 8             # interleaved rounds of every timed kind of run
STARTUPS = 5           # start-ups of each program per round (the noisiest figure)
FLOODS = 2             # throughput runs of each program and pen motion per round
FLOOD = 2000           # packets of a throughput run; the queue keeps them all
RATES = (200, 1000)    # packets per second of the latency runs, 2 s each
QUEUE = 8              # the driver's queue in the latency runs (see README)
CALL_PACKETS = 20      # packets of a traced run that counts calls
PEN_RATE, PEN_PACKETS = 1000, 10000   # the pen test's stream: 10 s at 1000 packets per second
# The pen moves to the middle of the screen's height, left of the pen test's
# canvas, and touches down with some pressure (3 packets at once); then it
# draws rightwards across the canvas at the rate, a count a packet (the
# simulated tablet maps 15201 counts onto the screen's 1024 pixels).
PEN_TEST_SCRIPT = f"log off\npen 2500 4750\nbuttons 1\npressure 600\nrate {PEN_PACKETS - 3} {PEN_RATE} 1 0\n"
PEN_TEST_SECONDS = 13  # the pen test records this long, the stream and its start-up inside
PEN_RATE_TOLERANCE = 0.01
EXE_LIMIT = 24576      # bytes
STROKE_THROUGHPUT_TARGET = 1.25
STARTUP_TARGET = 1.10
SETUP_LIMIT = 300      # seconds for the X server, the Wine prefix and wineserver
RUN_LIMIT = 180        # seconds for one run of a program

# The pen touches down at PEN_START with button 1 pressed, then each packet
# moves it by the motion's step, the button held: a stroke moves X and Y on
# every packet, a resting pen sends identical packets.
PEN_START = (5000, 3000)
MOTIONS = {"stroke": (3, 2), "resting pen": (0, 0)}
STROKE, RESTING = MOTIONS

FLOOR = collections.Counter({"wintab32.WTPacket": 1, "user32.SetDlgItemInt": 3})
BINDING = collections.Counter({"kernel32.GetProcAddress": 1})
STROKE_PACKET = collections.Counter({"wintab32.WTPacket": 1, "user32.SetDlgItemInt": 2})
RESTING_PACKET = collections.Counter({"wintab32.WTPacket": 1})
PACKET_MESSAGE = "WM_USER+31728"   # WT_PACKET (0x7FF0) as Wine's relay trace names it
DRIVER_FUNCTIONS = ("WTInfoA", "WTOpenA", "WTClose", "WTPacket")

_CALL = re.compile(r"^(\w{4}):(?:Call|CALL) (\w+)\.(\w+)\(.*\) ret=([0-9a-f]+)$")
_DIALOG = re.compile(r"^(\w{4}):(Call|Ret ) dialog proc \w+ \(hwnd=\w+,msg=([^,]+),wp=(\w+),lp=(\w+)\)")
_LOADED = re.compile(r'^(\w{4}):trace:loaddll:build_module Loaded L"[^"]*\\\\([^"\\]+)" at ([0-9A-F]+): native')


class BenchError(Exception):
    """The benchmark could not measure. The message is one line that says
    what failed and what to do; details, when given, are printed above it."""

    def __init__(self, message, details=""):
        super().__init__(message)
        self.details = details


def _alarm(signum, frame):
    raise BenchError(f"Wine or the X server did not start within {SETUP_LIMIT} s: "
                     "check that Xvfb and Wine run (scripts/test -L e2e), then run scripts/bench again")


def _terminate(signum, frame):
    raise SystemExit(f"bench: ended by signal {signum}")


def progress(text):
    print(text, file=sys.stderr, flush=True)


# ------------------------------------------------------------------ runs

def pen_script(motion, packets, rate=None):
    """The pen script of `packets` packets in this motion, posted at once or
    at `rate` packets per second; answers it and the last packet's X. A full
    queue drops the new packets, so a paced stroke ends with its last packet
    a pause after the others, when the queue has room for it: the program
    shows that packet's X at the end whatever the stroke lost."""
    (x, y), (dx, dy) = PEN_START, MOTIONS[motion]
    last_x, last_y = x + dx * (packets - 1), y + dy * (packets - 1)
    if not rate:
        return f"report {x} {y} 1\nflood {packets - 1} {dx} {dy}\n", last_x
    return (f"report {x} {y} 1\nrate {packets - 2} {rate} {dx} {dy}\nwait 200\n"
            f"report {last_x} {last_y} 1\n"), last_x


def start_run(session, program, scenario):
    """A run folder with both programs, the driver and the scenario."""
    folder, env = session.prepare(scenario=scenario)
    shutil.copy(WIN_DIR / BASELINE, folder)
    return folder, env


def failure(program, folder, what, output_file="output.txt"):
    """The error for a run that went wrong, with the run's output (in the
    run folder's output_file) and the driver log's end."""
    output = (folder / output_file).read_text(errors="replace").strip()
    return BenchError(f"{program}: {what}; the lines above show its output and the driver log's end; "
                      "run scripts/test -L e2e to see whether the program works under Wine here",
                      f"  output: {output}\n  driver log (end): " + " | ".join(driver_log(folder)[-6:]))


def wait(process, program, folder, what, output_file="output.txt"):
    """The exit status of a run; a run that does not end within RUN_LIMIT
    is killed and fails the benchmark."""
    try:
        return process.wait(timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise failure(program, folder, f"{what} did not end within {RUN_LIMIT} s", output_file) from None


def bench_run(session, program, scenario, last_x=None):
    """Runs the program under benchrun.exe; answers benchrun's figures
    (visible_us, peak_bytes) and the driver log."""
    folder, env = start_run(session, program, scenario)
    command = [WINE, str(WIN_DIR / "benchrun.exe"), windows_path(folder / program)]
    if last_x is not None:
        command.append(str(last_x))
    process = session.spawn(command, env, folder)
    status = wait(process, program, folder, "benchrun.exe")
    figures = {}
    for line in (folder / "output.txt").read_text(errors="replace").splitlines():
        word, fields, _ = parse_line(line)
        for key, value in fields.items():
            figures[f"{word}_{key}"] = value
    if status != 0 or figures.get("exit_code") != 0:
        raise failure(program, folder, f"benchrun.exe ended with status {status}")
    return figures, driver_log(folder)


def first_stats(log):
    """The stats line written at WTClose."""
    for line in log:
        if line.startswith("stats "):
            return Call(line)
    raise BenchError("the driver log has no stats line: the simulated driver was not closed; "
                     "run scripts/test -L e2e to see whether the program works under Wine here")


def startup_run(session, program):
    figures, _ = bench_run(session, program, "log off\n")
    return figures["visible_us"] / 1000


def throughput_run(session, program, motion):
    """A flood of FLOOD packets in this motion. The resting pen's last packet
    moves X by one, so that benchrun.exe sees the end."""
    steps, last_x = pen_script(motion, FLOOD)
    packets = FLOOD
    if motion == RESTING:
        steps += "flood 1 1 0\n"
        last_x += 1
        packets += 1
    scenario = f"log off\nqueue {packets}\nwaitfile go\n{steps}"
    figures, log = bench_run(session, program, scenario, last_x)
    stats = first_stats(log)
    if stats["read"] != packets or stats["dropped"] != 0:
        raise BenchError(f"{program}: the flood ({motion}) was not read whole: {stats.line}; "
                         "run the benchmark again, on a less busy machine if it keeps happening")
    seconds = (stats["last_read"] - stats["first_post"]) / 1e6
    return packets / seconds, figures["peak_bytes"]


def latency_run(session, program, rate):
    """Post-to-read times (ms) of the packets read in a stroke paced at
    `rate`, and the packets dropped."""
    count = 2 * rate
    steps, last_x = pen_script(STROKE, count, rate)
    scenario = f"queue {QUEUE}\nwaitfile go\n{steps}"
    _, log = bench_run(session, program, scenario, last_x)
    # A post line may follow the read of its packet: the driver logs the
    # post once PostMessage has returned, with the time taken before it.
    calls = [Call(line) for line in log]
    posted = {call["serial"]: call["t"] for call in calls if call.name == "post" and not call.args}
    latencies = [(call["t"] - posted[call.args[1]]) / 1000
                 for call in calls if call.name == "WTPacket" and call.result == 1]
    stats = first_stats(log)
    if stats["posted"] != count:
        raise BenchError(f"{program}: {stats['posted']} of {count} packets posted at {rate}/s; "
                         "run the benchmark again, on a less busy machine if it keeps happening")
    return latencies, stats["dropped"]


def pen_test_run(session):
    """tabreport --pen while the driver sends PEN_PACKETS packets at
    PEN_RATE a second; answers the summary's packets read, packets lost and
    rate, and the packets the driver posted."""
    folder, process = session.start_report(("--pen", str(PEN_TEST_SECONDS)), scenario=PEN_TEST_SCRIPT)
    wait(process, "tabreport.exe", folder, "the pen test", "stderr.txt")
    # The summary's lines after its heading: "  LABEL   VALUE".
    lines = (folder / "stdout.txt").read_text(errors="replace").splitlines()
    summary = {}
    if "pen test" in lines:
        for line in lines[lines.index("pen test") + 1:]:
            label, _, value = line.strip().partition("  ")
            summary.setdefault(label, value.strip())
    try:
        read = int(summary["packets read"])
        lost = int(summary["packets lost"].split()[0])
        rate = float(summary["rate"].split()[0])
    except (KeyError, ValueError, IndexError):
        raise failure("tabreport.exe", folder, "its report has no pen test summary with packets read, "
                      "packets lost and rate lines", "stderr.txt") from None
    return read, lost, rate, first_stats(driver_log(folder))["posted"]


# ------------------------------------------------------------------ calls

def image_size(path):
    """SizeOfImage from the PE optional header."""
    data = path.read_bytes()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<I", data, header + 24 + 56)[0]


def calls_run(session, program, motion):
    """Runs the program under Wine's relay trace with a flood of
    CALL_PACKETS packets in this motion; answers the calls its own code made
    up to the end of WM_INITDIALOG and the calls made in each packet
    message."""
    steps, _ = pen_script(motion, CALL_PACKETS)
    folder, env = start_run(session, program, f"queue {CALL_PACKETS}\nwaitfile go\n{steps}")
    env["WINEDEBUG"] = "+relay,+loaddll"
    process = session.spawn([WINE, program], env, folder)
    try:
        probe(session, program, folder, ["wait-dialog"])
        (folder / "go").touch()
        # The resting pen's fields do not change: the driver log tells when
        # every packet has been read. OK is handled after the last packet.
        deadline = time.monotonic() + RUN_LIMIT
        while sum(line.startswith("WTPacket ") for line in driver_log(folder)) < CALL_PACKETS:
            if time.monotonic() > deadline or process.poll() is not None:
                raise failure(program, folder, f"the traced program did not read {CALL_PACKETS} packets")
            time.sleep(0.1)
        probe(session, program, folder, ["click 1", "wait-gone"])
        process.wait(timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        raise failure(program, folder, f"the traced program did not end within {RUN_LIMIT} s") from None
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return count_calls((folder / "output.txt").read_text(errors="replace").splitlines(),
                       driver_log(folder), program, image_size(WIN_DIR / program))


def probe(session, program, folder, commands):
    try:
        status, lines = session.probe(commands, "en")
    except subprocess.TimeoutExpired:
        raise failure(program, folder, f"probe {commands} did not end") from None
    if status != 0:
        raise failure(program, folder, f"probe {commands} failed: {lines}")


def count_calls(lines, log, program, size):
    """The program's calls at start-up and in each packet message: its calls
    into Windows and the C runtime from the relay trace (those whose return
    address lies in the .exe), its calls into the driver from the driver's log,
    which has one line per call (Wine's trace does not show calls into a
    native library in 64-bit processes). A packet message's WTPacket calls are
    those for its context and serial."""
    startup, reads = driver_calls(log, program)
    thread, base = None, None
    packets = []
    messages = []          # the dialog procedure's messages being handled
    in_startup = True
    for line in lines:
        loaded = _LOADED.match(line)
        if loaded and loaded[2].lower() == program.lower():
            thread, base = loaded[1], int(loaded[3], 16)
            continue
        if thread is None or not line.startswith(thread + ":"):
            continue
        dialog = _DIALOG.match(line)
        if dialog:
            message = dialog[3]
            if dialog[2] == "Call":
                if message == PACKET_MESSAGE and PACKET_MESSAGE not in messages:
                    read = int(dialog[5], 16), int(dialog[4], 16)   # context, serial
                    packets.append(collections.Counter({"wintab32.WTPacket": reads.pop(read, 0)}))
                messages.append(message)
            else:
                messages.pop()
                if message == "WM_INITDIALOG":
                    in_startup = False
            continue
        call = _CALL.match(line)
        if call and base <= int(call[4], 16) < base + size:
            name = f"{call[2].lower()}.{call[3]}"
            if in_startup:
                startup[name] += 1
            elif PACKET_MESSAGE in messages:
                packets[-1][name] += 1
    if base is None or len(packets) != CALL_PACKETS:
        raise BenchError(f"{program}: the relay trace shows {len(packets)} of {CALL_PACKETS} packets; "
                         "run scripts/test -L e2e to see whether the program works under Wine here")
    if reads:
        raise BenchError(f"{program}: WTPacket was called for packets of no message ({sorted(reads)}); "
                         "the table counts the reads of each message's own packet")
    return startup, packets


def driver_calls(log, program):
    """The driver calls at start-up (before the first packet read), and the
    WTPacket calls by context and serial."""
    startup = collections.Counter()
    reads = collections.Counter()
    for call in (Call(line) for line in log if line.split(" ", 1)[0] in DRIVER_FUNCTIONS):
        if call.name == "WTPacket":
            reads[call.args[0], call.args[1]] += 1
        elif not reads:
            startup[f"wintab32.{call.name}"] += 1
        elif call.name != "WTClose":
            raise BenchError(f"{program}: {call.name} was called while packets came; "
                             "the table counts only WTPacket in packet messages")
    return startup, reads


# ------------------------------------------------------------------ figures

def spread(values, digits=0):
    return (f"{statistics.median(values):.{digits}f} "
            f"[{min(values):.{digits}f}-{max(values):.{digits}f}]")


def paired_ratio(values):
    """The program's figure over the baseline's, run by run: each pair of
    runs came one after the other, under about the same load. Answers the
    median ratio and the text with its spread."""
    ratios = [mine / floor for mine, floor in zip(values[PROGRAM], values[BASELINE])]
    return statistics.median(ratios), spread(ratios, 3)


def p99(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(0.99 * len(ordered)))]


def by_library(counter):
    libraries = collections.Counter()
    for name, count in counter.items():
        libraries[name.split(".")[0]] += count
    return ", ".join(f"{library} {count}" for library, count in sorted(libraries.items()))


def describe(counter):
    return ", ".join(f"{name} {count}" for name, count in sorted(counter.items()))


def packet_calls(packets):
    """The calls of every packet, or the packets that differ from the
    others."""
    common = collections.Counter(max(packets, key=packets.count))
    text = f"{sum(common.values())} ({describe(common)})"
    for number, counter in enumerate(packets, 1):
        if counter != common:
            text += f"; packet {number}: {sum(counter.values())} (+{describe(counter - common)})"
    return text


def row(label, program, baseline, note=""):
    print(f"{label:<38} {program:<24} {baseline:<24} {note}")


def machine():
    """Cores, processor, system and Wine of this machine, in one line."""
    processor = ""
    try:
        with open("/proc/cpuinfo") as info:
            processor = next((line.split(":", 1)[1].strip() for line in info if line.startswith("model name")), "")
        system = platform.freedesktop_os_release()["PRETTY_NAME"]
    except (OSError, KeyError):
        system = platform.system()
    done = subprocess.run([WINE, "--version"], capture_output=True, text=True, timeout=60)
    return (f"{os.cpu_count()} cores{f' ({processor})' if processor else ''}, {system}, "
            f"kernel {platform.release()}, {done.stdout.strip()} ({WINE})")


def target(passed, text):
    print(f"{'PASS' if passed else 'FAIL'}  {text}")


def measure(session):
    calls = {}
    for motion in MOTIONS:
        for program in PROGRAMS:
            progress(f"bench: counting calls of {program}, {motion} (relay trace)")
            calls[program, motion] = calls_run(session, program, motion)

    for program in PROGRAMS:
        startup_run(session, program)   # warm-up, not counted

    startup = collections.defaultdict(list)
    throughput = collections.defaultdict(lambda: collections.defaultdict(list))
    peak = collections.defaultdict(list)
    latency = collections.defaultdict(list)
    dropped = collections.defaultdict(list)
    load = [os.getloadavg()[0]]
    for number in range(ROUNDS):
        progress(f"bench: round {number + 1} of {ROUNDS}")
        order = PROGRAMS if number % 2 == 0 else PROGRAMS[::-1]
        for pair in range(STARTUPS):
            for program in order if pair % 2 == 0 else order[::-1]:
                startup[program].append(startup_run(session, program))
        for motion in MOTIONS:
            for pair in range(FLOODS):
                for program in order if pair % 2 == 0 else order[::-1]:
                    rate, bytes_ = throughput_run(session, program, motion)
                    throughput[motion][program].append(rate)
                    if motion == STROKE:
                        peak[program].append(bytes_ / 1024)
        for rate in RATES:
            for program in order:
                times, drops = latency_run(session, program, rate)
                latency[program, rate] += times
                dropped[program, rate].append(drops)
        load.append(os.getloadavg()[0])
    progress(f"bench: the pen test, {PEN_PACKETS} packets at {PEN_RATE}/s")
    pen = pen_test_run(session)
    return calls, startup, throughput, peak, latency, dropped, load, pen


def calls_target(packets, first, rest, text):
    """The first packet writes all three fields (they start empty) and may
    bind WTPacket on its first use, once per process; every later packet
    makes exactly the calls `rest`."""
    target(packets[0] in (first, first + BINDING) and all(counter == rest for counter in packets[1:]),
           f"{text}: {PROGRAM} {packet_calls(packets)}")


def report(calls, startup, throughput, peak, latency, dropped, load, pen):
    program, baseline = PROGRAMS
    print(f"tabtest benchmarks, {BITS}-bit build ({WIN_DIR}): {program} beside {baseline} (the floor), "
          f"{ROUNDS} interleaved rounds; median [min-max]")
    print(f"machine: {machine()}")
    print(f"load: 1-minute load average {spread(load, 2)} (sampled before the first round and after each)")
    row("", program, baseline, "program/baseline, run by run")
    startup_calls = {name: calls[name, STROKE][0] for name in PROGRAMS}
    row("calls at start-up (own code)", str(sum(startup_calls[program].values())),
        str(sum(startup_calls[baseline].values())))
    for name in PROGRAMS:
        print(f"  {name}: {by_library(startup_calls[name])}")
    for motion in MOTIONS:
        print(f"calls per packet, {motion} (floor {sum(FLOOR.values())}: {describe(FLOOR)}):")
        for name in PROGRAMS:
            print(f"  {name}: {packet_calls(calls[name, motion][1])}")

    ratios_by_motion = {}
    for motion in MOTIONS:
        ratios_by_motion[motion], ratios = paired_ratio(throughput[motion])
        row(f"throughput, {motion} (packets/s)", spread(throughput[motion][program]),
            spread(throughput[motion][baseline]), ratios)
    for rate in RATES:
        cells = [f"{statistics.median(latency[name, rate]):.2f} / {p99(latency[name, rate]):.2f}"
                 for name in PROGRAMS]
        row(f"latency at {rate}/s, median / p99 (ms)", *cells)
        row(f"dropped at {rate}/s (queue {QUEUE}), total", *[str(sum(dropped[name, rate])) for name in PROGRAMS],
            f"of {ROUNDS * 2 * rate} each")
        row("  per run", *[spread(dropped[name, rate]) for name in PROGRAMS])
    ratio_startup, ratios = paired_ratio(startup)
    row("start-up to visible dialog (ms)", spread(startup[program], 1), spread(startup[baseline], 1),
        ratios)
    sizes = {name: (WIN_DIR / name).stat().st_size for name in PROGRAMS}
    row(".exe size (bytes)", str(sizes[program]), str(sizes[baseline]))
    row("peak working set (KiB)", spread(peak[program]), spread(peak[baseline]), paired_ratio(peak)[1])
    read, lost, rate, posted = pen
    print(f"pen test (tabreport --pen), {posted} packets sent at {PEN_RATE}/s: {read} read, {lost} lost, "
          f"rate {rate:.1f}/s reported")

    print()
    calls_target(calls[program, STROKE][1], FLOOR, STROKE_PACKET,
                 f"{STROKE}: at most {sum(STROKE_PACKET.values())} calls per packet "
                 f"({describe(STROKE_PACKET)}) after the first")
    calls_target(calls[program, RESTING][1], FLOOR, RESTING_PACKET,
                 f"{RESTING}: {sum(RESTING_PACKET.values())} call per packet ({describe(RESTING_PACKET)}) "
                 "after the first")
    ratio = ratios_by_motion[STROKE]
    target(ratio >= STROKE_THROUGHPUT_TARGET,
           f"throughput ratio, {STROKE}: {ratio:.3f} >= {STROKE_THROUGHPUT_TARGET}")
    low, high = RATES
    drops = {key: sum(values) for key, values in dropped.items()}
    target(drops[program, low] == 0, f"no drops at {low}/s ({drops[program, low]})")
    target(drops[program, high] <= drops[baseline, high],
           f"drops at {high}/s no more than the baseline's ({drops[program, high]} vs {drops[baseline, high]})")
    target(ratio_startup <= STARTUP_TARGET, f"start-up ratio {ratio_startup:.3f} <= {STARTUP_TARGET}")
    target(sizes[program] <= EXE_LIMIT, f"{program} {sizes[program]} bytes <= {EXE_LIMIT}")
    target(posted == PEN_PACKETS and read == posted and lost == 0
           and abs(rate - PEN_RATE) <= PEN_RATE * PEN_RATE_TOLERANCE,
           f"pen test: {read} of {posted} packets read, {lost} lost, rate {rate:.1f}/s within "
           f"{PEN_RATE_TOLERANCE:.0%} of {PEN_RATE}/s")


def main():
    signal.signal(signal.SIGTERM, _terminate)
    for tool in (WINE, "wineserver", "Xvfb"):
        if shutil.which(tool) is None:
            raise BenchError(f"{tool} is not installed: run scripts/setup")
    for name in (PROGRAM, BASELINE, "benchrun.exe", "probe.exe", "tabreport.exe", "simtab/standard/Wintab32.dll"):
        if not (WIN_DIR / name).exists():
            raise BenchError(f"{WIN_DIR / name} is missing: build it with scripts/build")
    started = time.monotonic()
    session = WineSession()
    signal.signal(signal.SIGALRM, _alarm)
    signal.alarm(SETUP_LIMIT)
    try:
        session.__enter__()
    except (RuntimeError, OSError, subprocess.SubprocessError) as error:
        raise BenchError(f"Wine or the X server could not be started ({error}): "
                         "run scripts/setup, then scripts/test -L e2e to see what fails") from None
    finally:
        signal.alarm(0)
    try:
        # Every call of the program's own code in the relay trace: Wine
        # leaves out a few (SetLastError, TlsGetValue, ...) unless told not to.
        subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\Debug", "/v", "RelayExclude",
                        "/d", "", "/f"], env=session.env("en"), capture_output=True, check=True,
                       timeout=60)
        figures = measure(session)
    finally:
        session.__exit__(None, None, None)
    progress(f"bench: measured in {time.monotonic() - started:.0f} s")
    report(*figures)


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        if error.details:
            print(error.details, file=sys.stderr)
        print(f"bench: {error}", file=sys.stderr)
        sys.exit(2)
    except (OSError, subprocess.SubprocessError) as error:
        print(f"bench: a Wine command or file operation failed ({error}): "
              "run scripts/setup, then scripts/test -L e2e to see what fails", file=sys.stderr)
        sys.exit(2)
    except KeyboardInterrupt:
        print("bench: interrupted; nothing was measured", file=sys.stderr)
        sys.exit(2)
