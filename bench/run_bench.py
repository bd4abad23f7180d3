#!/usr/bin/env python3
"""Times velda and velso on a generated board against the I/O floor.

One invocation runs, interleaved and --runs times each: the I/O floor (one
listing of every area directory with a stat per file, and one read of every
description file), the parallel floor (the same listing and reads shared out
over as many processes as velda uses jobs), velda and velso with standard
output not a terminal, velda again with each --jobs of --jobs-list, and
velda and velso under a pseudo-terminal whose output is read in full. It
prints medians, each program's ratio to both floors, its ratio on a terminal
to its plain run, and its peak memory. --slow-stat US runs every command
with the slow_stat.so shim, each stat-family call waiting US microseconds. It fails (exit 1) only when a command
fails or when the outputs disagree: a list or overview that differs between
runs, or a final screen on the terminal that differs from the plain run's.
Timing targets are reported, never enforced.
"""

import argparse
import fcntl
import hashlib
import json
import os
import shlex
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
TARGET_FLOOR_RATIO = 0.4
TARGET_PARALLEL_FLOOR_RATIO = 1.3
# Boards of huge description files: there the work of reading and ordering
# the lines outweighs the directory listing, and the floor is mostly cat's.
HUGE_DESCRIPTION_LINES = 100_000
TARGET_HUGE_FLOOR_RATIO = 0.5
TARGET_HUGE_PARALLEL_FLOOR_RATIO = 2.0
TARGET_SLOW_FLOOR_RATIO = 0.1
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
    "html-dir": ["--html-dir", "C:\\OUT\\SITE"],
    "zip": ["--zip", "C:\\OUT\\ALLFILES.ZIP"],
}
FURTHER_OUTPUTS["all"] = [part for options in FURTHER_OUTPUTS.values() for part in options]
# With --site, each program is timed with --html-dir beside the list; the
# site's largest page and shard are reported, and the search is timed in
# headless Chromium (when it is installed).
SITE_OUTPUT = "html-dir"
TARGET_SITE_ADDED = 0.20
TARGET_FIRST_RESULT_S = 1.0
BROWSER_CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "listcore",
                             "outputs", "html_site_browser_check.py")
# Debian's Python has the packaged Selenium; another one first on the PATH
# may not.
BROWSER_PYTHON = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable

MAX_DEFAULT_JOBS = 16  # velda's default: the usable cores, at most this
SHIM = "slow_stat.so"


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
                        "--json, --html, --new-list, --html-dir, --zip) and with all of them")
    parser.add_argument("--site", action="store_true",
                        help="also time each program with --html-dir, report the site's largest "
                        "page and shard, and time its search in headless Chromium")
    parser.add_argument("--jobs-list", default="",
                        help="comma-separated --jobs values to time velda with as well "
                        "(for example 1,4,16)")
    parser.add_argument("--slow-stat", type=int, default=0, metavar="US",
                        help="make every stat-family call of every command wait US "
                        "microseconds (the slow_stat.so shim beside the programs)")
    parser.add_argument("--no-tty", action="store_true",
                        help="skip the runs on a pseudo-terminal")
    parser.add_argument("--tiny", action="store_true",
                        help="a board of a few small areas and one run: checks that "
                        "the benchmark works, in seconds")
    args = parser.parse_args(argv)
    if args.tiny:
        args.areas, args.files, args.lines, args.runs = 3, 40, 100, 1
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    args.programs = (args.only,) if args.only else PROGRAMS
    try:
        args.jobs_values = [int(j) for j in args.jobs_list.split(",") if j.strip()]
    except ValueError:
        parser.error("--jobs-list takes numbers separated by commas")
    if args.tiny and not args.jobs_values:
        args.jobs_values = [1, 2]
    return args


def default_jobs():
    """The jobs velda uses when none are asked for."""
    return max(1, min(len(os.sched_getaffinity(0)), MAX_DEFAULT_JOBS))


class CommandFailed(Exception):
    pass


def shim_environment(shim, microseconds):
    """The environment of a command under the slow-storage shim (None: as is)."""
    if not microseconds:
        return None
    env = dict(os.environ)
    env["LD_PRELOAD"] = shim
    env["SLOW_STAT_MICROSECONDS"] = str(microseconds)
    return env


def program_environment(board, dump_path, base=None):
    env = dict(base or os.environ)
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


def floor_commands(directories):
    descriptions = [os.path.join(d, "FILES.BBS") for d in directories]
    return [["find", *directories, "-maxdepth", "1", "-printf", "%f %s %T@\n"],
            ["cat", *descriptions]]


def area_directories(board, areas):
    return [os.path.join(board, "c", "FILES", make_board.area_directory_name(n))
            for n in range(1, areas + 1)]


def run_floor(commands, env, log_path):
    total = 0.0
    for command in commands:
        status, elapsed, _, _ = run_plain(command, None, env, log_path)
        if status != 0:
            raise CommandFailed(f"{command[0]} failed with exit status {status}")
        total += elapsed
    return total


def run_parallel_floor(directories, processes, env, log_path):
    """The floor's listing and reads with the areas dealt round-robin over
    the given number of processes, each a find then a cat of its share, all
    started together; the time until the last ends."""
    shares = [directories[i::processes] for i in range(processes) if directories[i::processes]]
    with open(log_path, "wb") as log:
        start = time.perf_counter()
        running = []
        for share in shares:
            find, cat = floor_commands(share)
            script = " ".join(map(shlex.quote, find)) + " && " + " ".join(map(shlex.quote, cat))
            running.append(subprocess.Popen(["sh", "-c", script], env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=log))
        failed = [p.wait() for p in running]
        elapsed = time.perf_counter() - start
    if any(failed):
        raise CommandFailed("the parallel floor failed")
    return elapsed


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
    def __init__(self, board, bin_dir, areas, work, args):
        self.programs = args.programs
        self.further_outputs = args.outputs
        self.site = args.site
        self.jobs_values = args.jobs_values if "velda" in args.programs else []
        self.on_terminal = not args.no_tty
        self.board = board
        self.run_dir = os.path.join(board, "run")
        self.bin_dir = bin_dir
        self.work = work
        self.directories = area_directories(board, areas)
        self.floor = floor_commands(self.directories)
        self.parallel_processes = default_jobs()
        self.base_env = shim_environment(os.path.join(bin_dir, SHIM), args.slow_stat)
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
        log = os.path.join(self.work, "floor.log")
        self.record("floor", run_floor(self.floor, self.base_env, log))
        self.record("parallel floor", run_parallel_floor(self.directories, self.parallel_processes,
                                                         self.base_env, log))

    def run_program(self, program, on_terminal, output=None, jobs=None):
        mode = "tty" if on_terminal else "plain"
        if jobs is not None:
            mode = f"jobs {jobs}"
        dump_path = os.path.join(self.work, f"{program}-{mode}.screen".replace(" ", "-"))
        log_path = os.path.join(self.work, f"{program}-{mode}.log".replace(" ", "-"))
        if os.path.exists(dump_path):
            os.remove(dump_path)
        env = program_environment(self.board, dump_path, self.base_env)
        options = FURTHER_OUTPUTS[output] if output else ()
        command, peak_path = measured_command(os.path.join(self.bin_dir, program), self.work, options)
        if jobs is not None:
            command.append(f"--jobs={jobs}")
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
            raise CommandFailed(f"{program} ({mode}): the final screen differs from the "
                                "first run's")

    def one_round(self):
        self.run_floor()
        for program in self.programs:
            self.run_program(program, on_terminal=False)
            if self.on_terminal:
                self.run_program(program, on_terminal=True)
            if self.further_outputs:
                for output in FURTHER_OUTPUTS:
                    self.run_program(program, on_terminal=False, output=output)
            elif self.site:
                self.run_program(program, on_terminal=False, output=SITE_OUTPUT)
        for jobs in self.jobs_values:
            self.run_program("velda", on_terminal=False, jobs=jobs)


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
    parallel_floor = median(bench.times["parallel floor"])
    if args.slow_stat:
        print(f"slow storage: every stat-family call of every command waits {args.slow_stat} us")
    print(f"parallel floor: the floor's commands shared out over {bench.parallel_processes} "
          "processes, velda's default jobs")
    print()
    print(f"{'command':<20}{'median s':>10}{'min s':>9}{'max s':>9}{'x floor':>9}"
          f"{'x par.':>8}{'x plain':>9}{'peak MiB':>10}")
    rows = [("I/O floor", "floor", None), ("parallel floor", "parallel floor", None)]
    for program in bench.programs:
        rows.append((program, f"{program} plain", None))
        if bench.on_terminal:
            rows.append((f"{program} on tty", f"{program} tty", f"{program} plain"))
    for jobs in bench.jobs_values:
        rows.append((f"velda --jobs {jobs}", f"velda jobs {jobs}", None))
    for label, key, plain_key in rows:
        values = bench.times[key]
        floors = key in ("floor", "parallel floor")
        ratio_floor = "" if floors else f"{median(values) / floor:.2f}"
        ratio_parallel = "" if floors else f"{median(values) / parallel_floor:.2f}"
        ratio_plain = f"{median(values) / median(bench.times[plain_key]):.2f}" if plain_key else ""
        peak = f"{max(bench.peaks[key]) / 1024:.1f}" if key in bench.peaks else ""
        print(f"{label:<20}{median(values):>10.3f}{min(values):>9.3f}{max(values):>9.3f}"
              f"{ratio_floor:>9}{ratio_parallel:>8}{ratio_plain:>9}{peak:>10}")
    print()
    for program in bench.programs:
        drawn = (f"{median(bench.drawn[program]) / 1024:.1f} KiB drawn on the terminal per run; "
                 "final screen on the terminal equals the plain run's; " if bench.on_terminal else "")
        print(f"{program}: {drawn}every run wrote the same "
              + ", ".join(f"{name} ({size} bytes)" for name, size, _ in bench.outputs[program])
              + (" and the same final screen" if program == "velda" and bench.jobs_values else ""))
    print()
    if bench.further_outputs:
        report_further_outputs(bench)
    if bench.further_outputs or bench.site:
        report_site(bench)
    if args.tiny:
        print("targets: not judged on the tiny board")
        return
    print("targets:")
    huge = args.lines >= HUGE_DESCRIPTION_LINES
    floor_target = (TARGET_SLOW_FLOOR_RATIO if args.slow_stat
                    else TARGET_HUGE_FLOOR_RATIO if huge else TARGET_FLOOR_RATIO)
    parallel_target = TARGET_HUGE_PARALLEL_FLOOR_RATIO if huge else TARGET_PARALLEL_FLOOR_RATIO
    for program in bench.programs:
        plain = median(bench.times[f"{program} plain"])
        line = (f"  {program} <= {floor_target}x floor: {verdict(plain <= floor_target * floor)}")
        if not args.slow_stat:
            line += (f"; <= {parallel_target}x parallel floor: "
                     f"{verdict(plain <= parallel_target * parallel_floor)}")
        if bench.on_terminal:
            tty = median(bench.times[f"{program} tty"])
            line += f"; on a terminal <= {TARGET_TTY_RATIO}x plain: {verdict(tty <= TARGET_TTY_RATIO * plain)}"
        print(line)
    for key in ["velda plain"] + [f"velda jobs {jobs}" for jobs in bench.jobs_values]:
        if key in bench.peaks:
            peak_mib = max(bench.peaks[key]) / 1024
            print(f"  {key} peak memory < {TARGET_PEAK_MIB} MiB: {verdict(peak_mib < TARGET_PEAK_MIB)}")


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
            size = sum(tree_size(os.path.join(bench.board, "c", "OUT", path.split("\\")[-1]))
                       for path in FURTHER_OUTPUTS[output][1::2])
            print(f"{key:<22}{value:>10.3f}{value - plain:>8.3f}{100 * (value - plain) / plain:>7.1f}"
                  f"{peak:>10}{size / (1 << 20):>12.1f}")
    print()


def tree_size(path):
    """Bytes of a file, or of every file in a directory."""
    if not os.path.isdir(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(os.path.join(path, name)) for name in os.listdir(path))


def last_listed_name(site):
    """The name of the last file in the site's search data: the result that
    arrives last."""
    shards = [name for name in os.listdir(site) if name.startswith("search-")]
    last = max(shards, key=lambda name: int(name[len("search-"):-len(".js")]))
    with open(os.path.join(site, last), encoding="utf-8") as handle:
        text = handle.read()
    groups = json.loads(text[text.index(",") + 1:text.rindex(")")])
    return groups[-1][4][-2]


def report_site(bench):
    site = os.path.join(bench.board, "c", "OUT", "SITE")
    files = [(name, os.path.getsize(os.path.join(site, name))) for name in os.listdir(site)]
    pages = [entry for entry in files if entry[0].endswith(".html")]
    shards = [entry for entry in files if entry[0].startswith("search-") and entry[0] != "search.js"]
    page, shard = max(pages, key=lambda entry: entry[1]), max(shards, key=lambda entry: entry[1])
    print(f"site: {len(pages)} pages, {len(shards)} search shards, "
          f"{sum(size for _, size in files) / (1 << 20):.1f} MiB; largest page {page[0]} "
          f"({page[1] / (1 << 20):.2f} MiB), largest shard {shard[0]} ({shard[1] / (1 << 20):.2f} MiB)")
    met = []
    for program in bench.programs:
        plain = median(bench.times[f"{program} plain"])
        key = f"{program} +{SITE_OUTPUT}"
        added = median(bench.times[key]) - plain
        peak = f", peak memory {max(bench.peaks[key]) / 1024:.1f} MiB" if key in bench.peaks else ""
        print(f"  {program}: --html-dir adds {added:.3f} s to {plain:.3f} s ({100 * added / plain:.1f} %){peak}")
        met.append(f"{program} --html-dir adds <= {100 * TARGET_SITE_ADDED:.0f} %: "
                   f"{verdict(added <= TARGET_SITE_ADDED * plain)}")
    for query, expect in (("utility", None), (last_listed_name(site), last_listed_name(site))):
        result = subprocess.run([BROWSER_PYTHON, BROWSER_CHECK, "--site", site, "--query", query]
                                + (["--expect", expect] if expect else []),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        said = result.stdout.strip().splitlines()[-1] if result.stdout.strip() else ""
        print(f"  search for {query!r} in headless Chromium, from opening index.html: {said}")
        if result.returncode == 77:
            break
        if result.returncode != 0:
            raise CommandFailed(f"the site's search failed: {result.stdout}")
        first = float(said.split()[2])
        met.append(f"first result for {query!r} < {TARGET_FIRST_RESULT_S:.0f} s: "
                   f"{verdict(first < TARGET_FIRST_RESULT_S)}")
    for line in met:
        print("  " + line)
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
        if args.slow_stat and not os.path.exists(os.path.join(args.bin_dir, SHIM)):
            print(f"run_bench: no {SHIM} in {args.bin_dir}", file=sys.stderr)
            return 2
        bench = Bench(board, os.path.abspath(args.bin_dir), args.areas, work, args)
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
