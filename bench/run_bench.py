#!/usr/bin/env python3
"""Times velda and velso on a generated board against the I/O floor.

One invocation runs, interleaved and --runs times each: the I/O floor (one
listing of every area directory with a stat per file, and one read of every
description file), velda and velso with standard output not a terminal, and
velda and velso under a pseudo-terminal whose output is read in full. It
prints medians, each program's ratio to the floor, its ratio on a terminal to
its plain run, and its peak memory. It fails (exit 1) only when a command
fails or when the outputs disagree: a list or overview that differs between
runs, or a final screen on the terminal that differs from the plain run's.
Timing targets are reported, never enforced.
"""

import argparse
import fcntl
import hashlib
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_board  # noqa: E402

PROGRAMS = ("velda", "velso")
# Files each program writes, relative to drive C:, compared between runs.
OUTPUTS = {"velda": ("OUT/VELDA.LST", "OUT/OVERVIEW.ans", "OUT/OVERVIEW.asc"),
           "velso": ("OUT/VELSO.LST",)}
GNU_TIME = "/usr/bin/time"
TARGET_FLOOR_RATIO = 2.0
TARGET_TTY_RATIO = 1.2
TARGET_PEAK_MIB = 64
# With --outputs, each further output is timed on its own and all together,
# written beside the list; the list, overview and screen must stay as the
# plain run wrote them.
FURTHER_OUTPUTS = {
    "utf8": ["--utf8", "C:\\OUT\\LIST.UTF"],
    "json": ["--json", "C:\\OUT\\LIST.JSN"],
    "html": ["--html", "C:\\OUT\\LIST.HTM"],
    "new-list": ["--new-list", "C:\\OUT\\NEWFILES.TXT"],
}
FURTHER_OUTPUTS["all four"] = [part for options in FURTHER_OUTPUTS.values() for part in options]


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--areas", type=int, default=200)
    parser.add_argument("--files", type=int, default=4096)
    parser.add_argument("--lines", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--board", help="board directory (default: one under the temp "
                        "directory named by the parameters, reused when it matches)")
    parser.add_argument("--fresh", action="store_true", help="generate the board anew")
    parser.add_argument("--bin-dir", required=True, help="directory of velda and velso")
    parser.add_argument("--only", choices=PROGRAMS, help="time this program alone")
    parser.add_argument("--outputs", action="store_true",
                        help="also time each program with each further output (--utf8, "
                        "--json, --html, --new-list) and with all four")
    parser.add_argument("--tiny", action="store_true",
                        help="a board of a few small areas and one run: checks that "
                        "the benchmark works, in seconds")
    args = parser.parse_args(argv)
    if args.tiny:
        args.areas, args.files, args.lines, args.runs = 3, 40, 100, 1
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    args.programs = (args.only,) if args.only else PROGRAMS
    return args


class CommandFailed(Exception):
    pass


def program_environment(board, dump_path):
    env = dict(os.environ)
    for name in list(env):
        if name.startswith("DOS_"):
            del env[name]
    env["DOS_DRIVE_C"] = os.path.join(board, "c")
    env["PROBOARD"] = "C:\\PB"
    env["DOS_SCREEN_DUMP"] = dump_path
    env.setdefault("TERM", "xterm-256color")
    return env


# A run that takes longer than this is ended and counts as failed, so that
# a program waiting for a key on the pseudo-terminal cannot hang the bench.
RUN_TIMEOUT_SECONDS = 1800


def wait_for(process):
    """Waits for the process (started in a session of its own), ending it
    after RUN_TIMEOUT_SECONDS; returns (exit status, peak resident KiB)."""
    def end_it():
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    timer = threading.Timer(RUN_TIMEOUT_SECONDS, end_it)
    timer.start()
    try:
        _, status, usage = os.wait4(process.pid, 0)
    finally:
        timer.cancel()
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode == -signal.SIGKILL:
        raise CommandFailed(f"{process.args[-1]} ran longer than {RUN_TIMEOUT_SECONDS} s and was ended")
    return process.returncode, usage.ru_maxrss


def measured_command(program_path, work, options=()):
    """The command line that runs the program and how its peak memory is
    read. The peak a parent sees through wait4 includes the memory the child
    had before exec, a copy of this Python process, so GNU time, which forks
    from a process of a megabyte or two, measures the program when present."""
    if os.access(GNU_TIME, os.X_OK):
        peak_path = os.path.join(work, "peak-rss")
        return [GNU_TIME, "-f", "%M", "-o", peak_path, program_path, *options], peak_path
    return [program_path, *options], None


def read_peak(path, program):
    try:
        with open(path) as handle:
            return int(handle.read().split()[-1])
    except (OSError, ValueError, IndexError):
        raise CommandFailed(f"no peak memory figure for {program} from {GNU_TIME}")


def run_plain(command, cwd, env, log_path):
    with open(log_path, "wb") as log:
        start = time.perf_counter()
        process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        status, peak = wait_for(process)
        elapsed = time.perf_counter() - start
    return status, elapsed, peak, 0


def run_on_terminal(command, cwd, env):
    """Runs the command with a pseudo-terminal as its standard input, output
    and error, reading everything it draws. Returns (status, seconds, peak
    KiB, bytes drawn)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    drawn = 0
    start = time.perf_counter()
    try:
        process = subprocess.Popen(command, cwd=cwd, env=env, stdin=slave, stdout=slave,
                                   stderr=slave, start_new_session=True)
        os.close(slave)
        slave = -1
        while True:
            try:
                chunk = os.read(master, 1 << 16)
            except OSError:  # EIO: every slave descriptor is closed
                break
            if not chunk:
                break
            drawn += len(chunk)
        status, peak = wait_for(process)
    finally:
        if slave >= 0:
            os.close(slave)
        os.close(master)
    return status, time.perf_counter() - start, peak, drawn


def floor_commands(board, areas):
    directories = [os.path.join(board, "c", "FILES", make_board.area_directory_name(n))
                   for n in range(1, areas + 1)]
    descriptions = [os.path.join(d, "FILES.BBS") for d in directories]
    return [["find", *directories, "-maxdepth", "1", "-printf", "%f %s %T@\n"],
            ["cat", *descriptions]]


def run_floor(commands, log_path):
    total = 0.0
    for command in commands:
        status, elapsed, _, _ = run_plain(command, None, None, log_path)
        if status != 0:
            raise CommandFailed(f"{command[0]} failed with exit status {status}")
        total += elapsed
    return total


def digest_outputs(board, program):
    digests = []
    for relative in OUTPUTS[program]:
        path = os.path.join(board, "c", relative)
        if not os.path.exists(path):
            raise CommandFailed(f"{program} wrote no {relative}")
        hasher = hashlib.sha256()
        with open(path, "rb") as handle:
            for block in iter(lambda: handle.read(1 << 20), b""):
                hasher.update(block)
        digests.append((relative, os.path.getsize(path), hasher.hexdigest()))
    return digests


def read_dump(path, program):
    try:
        with open(path, "rb") as handle:
            dump = handle.read()
    except OSError as error:
        raise CommandFailed(f"{program} left no screen dump: {error}")
    if len(dump) != 4000:
        raise CommandFailed(f"{program}'s screen dump has {len(dump)} bytes, not 4000")
    return dump


class Bench:
    def __init__(self, board, bin_dir, areas, work, programs, further_outputs=False):
        self.programs = programs
        self.further_outputs = further_outputs
        self.board = board
        self.run_dir = os.path.join(board, "run")
        self.bin_dir = bin_dir
        self.work = work
        self.floor = floor_commands(board, areas)
        self.times = {}
        self.peaks = {}
        self.drawn = {}
        self.outputs = {}
        self.dumps = {}

    def record(self, key, elapsed, peak=None):
        self.times.setdefault(key, []).append(elapsed)
        if peak:
            self.peaks.setdefault(key, []).append(peak)

    def run_floor(self):
        self.record("floor", run_floor(self.floor, os.path.join(self.work, "floor.log")))

    def run_program(self, program, on_terminal, output=None):
        mode = "tty" if on_terminal else "plain"
        dump_path = os.path.join(self.work, f"{program}-{mode}.screen")
        log_path = os.path.join(self.work, f"{program}-{mode}.log")
        if os.path.exists(dump_path):
            os.remove(dump_path)
        env = program_environment(self.board, dump_path)
        options = FURTHER_OUTPUTS[output] if output else ()
        command, peak_path = measured_command(os.path.join(self.bin_dir, program), self.work, options)
        if on_terminal:
            status, elapsed, peak, drawn = run_on_terminal(command, self.run_dir, env)
            self.drawn.setdefault(program, []).append(drawn)
        else:
            status, elapsed, peak, _ = run_plain(command, self.run_dir, env, log_path)
        if peak_path:
            peak = read_peak(peak_path, program)
        if status != 0:
            detail = ""
            if not on_terminal:
                with open(log_path, "rb") as log:
                    detail = ": " + log.read().decode("cp437").strip()
            raise CommandFailed(f"{program} ({mode}) ended with exit status {status}{detail}")
        self.check_outputs(program, mode, read_dump(dump_path, program))
        self.record(f"{program} +{output}" if output else f"{program} {mode}", elapsed, peak)

    def check_outputs(self, program, mode, dump):
        outputs = digest_outputs(self.board, program)
        expected = self.outputs.setdefault(program, outputs)
        if outputs != expected:
            raise CommandFailed(f"{program} ({mode}) wrote other output than its first run")
        first = self.dumps.setdefault(program, dump)
        if dump != first:
            raise CommandFailed(f"{program}: the final screen on a terminal differs from "
                                "the one without a terminal")

    def one_round(self):
        self.run_floor()
        for program in self.programs:
            self.run_program(program, on_terminal=False)
            self.run_program(program, on_terminal=True)
            if self.further_outputs:
                for output in FURTHER_OUTPUTS:
                    self.run_program(program, on_terminal=False, output=output)


def median(values):
    return statistics.median(values)


def verdict(met):
    return "met" if met else "MISSED"


def report(bench, args, board, warm_seconds):
    floor = median(bench.times["floor"])
    print()
    print(f"board: {args.areas} areas x {args.files} files, ~{args.lines} lines per "
          f"FILES.BBS, in {board}")
    print(f"machine: nproc {os.cpu_count()}; page cache warmed first by one untimed run "
          f"of every command ({warm_seconds:.1f} s); {args.runs} timed rounds, interleaved")
    if os.access(GNU_TIME, os.X_OK):
        print(f"peak memory: maximum resident set size measured by {GNU_TIME}")
    else:
        print(f"peak memory: no {GNU_TIME}; the figures include the launching Python "
              "process's own resident size, taken over at fork")
    print()
    print(f"{'command':<16}{'median s':>10}{'min s':>9}{'max s':>9}{'x floor':>9}"
          f"{'x plain':>9}{'peak MiB':>10}")
    rows = [("I/O floor", "floor", None)]
    for program in bench.programs:
        rows.append((program, f"{program} plain", None))
        rows.append((f"{program} on tty", f"{program} tty", f"{program} plain"))
    for label, key, plain_key in rows:
        values = bench.times[key]
        ratio_floor = "" if key == "floor" else f"{median(values) / floor:.2f}"
        ratio_plain = f"{median(values) / median(bench.times[plain_key]):.2f}" if plain_key else ""
        peak = f"{max(bench.peaks[key]) / 1024:.1f}" if key in bench.peaks else ""
        print(f"{label:<16}{median(values):>10.3f}{min(values):>9.3f}{max(values):>9.3f}"
              f"{ratio_floor:>9}{ratio_plain:>9}{peak:>10}")
    print()
    for program in bench.programs:
        drawn = median(bench.drawn[program])
        print(f"{program}: {drawn / 1024:.1f} KiB drawn on the terminal per run; final "
              "screen on the terminal equals the plain run's; every run wrote the same "
              + ", ".join(f"{name} ({size} bytes)" for name, size, _ in bench.outputs[program]))
    print()
    if bench.further_outputs:
        report_further_outputs(bench)
    if args.tiny:
        print("targets: not judged on the tiny board")
        return
    print("targets:")
    for program in bench.programs:
        plain = median(bench.times[f"{program} plain"])
        tty = median(bench.times[f"{program} tty"])
        print(f"  {program} <= {TARGET_FLOOR_RATIO}x floor: {verdict(plain <= TARGET_FLOOR_RATIO * floor)}"
              f"; on a terminal <= {TARGET_TTY_RATIO}x plain: {verdict(tty <= TARGET_TTY_RATIO * plain)}")
    if "velda plain" in bench.peaks:
        peak_mib = max(bench.peaks["velda plain"]) / 1024
        print(f"  velda peak memory < {TARGET_PEAK_MIB} MiB: {verdict(peak_mib < TARGET_PEAK_MIB)}")


def report_further_outputs(bench):
    print("further outputs, each beside the list (plain runs; the list, overview and "
          "screen the same as without):")
    print(f"{'command':<22}{'median s':>10}{'+ s':>8}{'+ %':>7}{'peak MiB':>10}{'output MiB':>12}")
    for program in bench.programs:
        plain = median(bench.times[f"{program} plain"])
        for output in FURTHER_OUTPUTS:
            key = f"{program} +{output}"
            value = median(bench.times[key])
            peak = f"{max(bench.peaks[key]) / 1024:.1f}" if key in bench.peaks else ""
            size = sum(os.path.getsize(os.path.join(bench.board, "c", "OUT", path.split("\\")[-1]))
                       for path in FURTHER_OUTPUTS[output][1::2])
            print(f"{key:<22}{value:>10.3f}{value - plain:>8.3f}{100 * (value - plain) / plain:>7.1f}"
                  f"{peak:>10}{size / (1 << 20):>12.1f}")
    print()


def default_board(args):
    name = f"velda-bench-{args.areas}x{args.files}x{args.lines}-s{args.seed}"
    return os.path.join(tempfile.gettempdir(), name)


def main(argv):
    args = parse_arguments(argv)
    for program in args.programs:
        if not os.access(os.path.join(args.bin_dir, program), os.X_OK):
            print(f"run_bench: no {program} in {args.bin_dir}", file=sys.stderr)
            return 2
    temporary = None
    if args.board:
        board_path = args.board
    elif args.tiny:
        temporary = tempfile.mkdtemp(prefix="velda-bench-tiny-")
        board_path = os.path.join(temporary, "board")
    else:
        board_path = default_board(args)
    try:
        board_args = argparse.Namespace(directory=board_path, areas=args.areas,
                                        files=args.files, lines=args.lines, seed=args.seed,
                                        jobs=min(8, os.cpu_count() or 1),
                                        reuse=not args.fresh)
        started = time.perf_counter()
        board = make_board.make_board(board_args)
        print(f"board ready in {time.perf_counter() - started:.1f} s")
        work = os.path.join(board, "bench")
        os.makedirs(work, exist_ok=True)
        bench = Bench(board, os.path.abspath(args.bin_dir), args.areas, work, args.programs,
                      args.outputs)
        started = time.perf_counter()
        bench.one_round()  # warms the page cache; its times are dropped
        warm_seconds = time.perf_counter() - started
        bench.times.clear()
        bench.peaks.clear()
        bench.drawn.clear()
        for round_number in range(1, args.runs + 1):
            print(f"round {round_number} of {args.runs}", flush=True)
            bench.one_round()
        report(bench, args, board, warm_seconds)
    except CommandFailed as failure:
        print(f"run_bench: {failure}", file=sys.stderr)
        return 1
    finally:
        if temporary:
            shutil.rmtree(temporary, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
