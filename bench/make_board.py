#!/usr/bin/env python3
"""Builds a large synthetic board for the list programs' benchmarks.

Layout under the board directory:

  c/                  drive C: (DOS_DRIVE_C)
    PB/FILECFG.PRO    one 266-byte record per area, plus one record that no
                      level selects
    FILES/A0001/ ...  the areas: sparse files of varied sizes and dates, and a
                      FILES.BBS of about --lines lines each
    HEADER.TXT        the list header
    OUT/              where the lists and overviews go
  run/                the current directory of the programs
    VELDA.CFG, VELSO.CFG
  .bench-board        marks a directory this script made, so that it only
                      ever deletes its own boards
  board.json          the parameters; written last, so --reuse only ever
                      reuses a board that was finished

Every area directory holds --files entries, FILES.BBS included, so that a
full area fits the 4,096-entry file table exactly. Standard library only.
"""

import argparse
import json
import multiprocessing
import os
import random
import shutil
import struct
import sys

FORMAT_VERSION = 1
LIST_LEVEL = 100
RECORD_SIZE = 266
MARKER = ".bench-board"
EXTENSIONS = ["ZIP", "ARJ", "LZH", "TXT", "EXE", "RAR", "GIF", "DOC", "C", "PAS"]
WORDS = ["DEMO", "GAME", "UTIL", "TOOL", "TEXT", "DATA", "FONT", "MODS", "EDIT",
         "COMM", "DISK", "GFX", "SND", "NET", "BBS", "DOOR", "ANSI", "PAK"]
DESCRIPTION_WORDS = ("the a new fast small utility for dos with source code shareware "
                     "registered version update fixes bugs adds support network modem "
                     "door game graphics sound blaster archive viewer editor").split()
# 1980-01-01 to 2024-12-31, local time is good enough for a benchmark.
FIRST_TIME = 315532800
LAST_TIME = 1735603200


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory", help="board directory (created)")
    parser.add_argument("--areas", type=int, default=200)
    parser.add_argument("--files", type=int, default=4096,
                        help="directory entries per area, FILES.BBS included")
    parser.add_argument("--lines", type=int, default=10000,
                        help="about this many lines per FILES.BBS")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--reuse", action="store_true",
                        help="keep an existing board made with the same parameters")
    args = parser.parse_args(argv)
    if args.areas < 1 or args.files < 2 or args.lines < 0:
        parser.error("--areas must be at least 1 and --files at least 2")
    return args


def board_parameters(args):
    return {"version": FORMAT_VERSION, "areas": args.areas, "files": args.files,
            "lines": args.lines, "seed": args.seed}


def area_directory_name(number):
    return f"A{number:04d}"


def area_dos_directory(number):
    # Every seventh directory carries a trailing backslash, as sysops write both.
    text = f"C:\\FILES\\{area_directory_name(number)}"
    return text + "\\" if number % 7 == 0 else text


def area_name(number, rng):
    if number % 50 == 0:
        return f"Area {number:04d} with a name longer than the forty columns shown"
    if number % 25 == 0:
        return f"Area {number:04d} ".ljust(40, "=")  # exactly 40 characters
    return f"Area {number:04d}: {rng.choice(WORDS).title()} {rng.choice(DESCRIPTION_WORDS)}"


def file_names(count, rng):
    """Returns (host name, listed name) pairs, unique by listed name.

    Mostly upper-case 8.3 names; some lower-case 8.3 names (listed in upper
    case), some long names listed as stored, and names without an extension
    that are prefixes of another file's name.
    """
    names = []
    seen = set()
    serial = 0
    while len(names) < count:
        serial += 1
        kind = rng.random()
        if kind < 0.04 and len(names) + 2 <= count:
            base = f"P{serial:06d}"
            pair = [(base, base), (base + ".ZIP", base + ".ZIP")]
        elif kind < 0.09:
            host = f"low{serial:05d}.{rng.choice(EXTENSIONS).lower()}"
            pair = [(host, host.upper())]
        elif kind < 0.12:
            host = f"Long_File_Name_{serial:05d}.tar.gz"
            pair = [(host, host)]
        elif kind < 0.14:
            host = f"release-notes-{serial:05d}.txt"
            pair = [(host, host)]
        else:
            word = rng.choice(WORDS)
            host = f"{word}{serial:0{8 - len(word)}d}"[:8] + "." + rng.choice(EXTENSIONS)
            pair = [(host, host)]
        for host, listed in pair:
            if listed not in seen and listed != "FILES.BBS":
                seen.add(listed)
                names.append((host, listed))
    return names[:count]


def file_size(rng):
    roll = rng.random()
    if roll < 0.01:
        return 0
    if roll < 0.02:
        return rng.randint(10_238_977, 700_000_000)  # widens the kilobyte field
    return int(2 ** rng.uniform(7, 24))


def description_text(rng, minimum, maximum):
    words = []
    while len(" ".join(words)) < minimum:
        words.append(rng.choice(DESCRIPTION_WORDS))
    return " ".join(words)[:maximum]


def description_lines(names, target_lines, rng):
    """Lines of one area's FILES.BBS: an entry per file, a third of them
    with one to three continuation lines, a few repeated entries, and
    unrelated lines (comments, blank lines, lower-case and indented entries,
    stray continuation lines) to fill up to about target_lines."""
    entries = []
    for index, (_, listed) in enumerate(names):
        if index % 211 == 5:
            continue  # a file nobody described
        block = [f"{listed:<12} {description_text(rng, 10, 60)}"]
        if index % 97 == 3:
            block[0] += " " + description_text(rng, 40, 60)  # longer than 80
        if rng.random() < 1 / 3:
            for _ in range(rng.randint(1, 3)):
                block.append("+" + description_text(rng, 10, 70))
        entries.append(block)
    for index in range(0, len(entries), 150):
        entries.append(list(entries[index]))  # a repeated entry, later in the file
    rng.shuffle(entries)

    fillers = [
        lambda: "",
        lambda: "; " + description_text(rng, 20, 70),
        lambda: "-" * 40,
        lambda: f"{rng.choice(names)[1].lower():<13}{description_text(rng, 10, 40)}",
        lambda: f"  {rng.choice(names)[1]:<13}{description_text(rng, 10, 40)}",
        lambda: "+ a continuation after an unrelated line",
    ]
    used = sum(len(block) for block in entries)
    spare = max(0, target_lines - used)
    slots = [[] for _ in range(len(entries) + 1)]
    for _ in range(spare):
        slots[rng.randrange(len(slots))].append(rng.choice(fillers)())
    lines = list(slots[0])
    for block, after in zip(entries, slots[1:]):
        lines.extend(block)
        lines.extend(after)
    return lines


def make_area(job):
    board, number, files, lines, seed = job
    rng = random.Random(seed * 1_000_003 + number)
    directory = os.path.join(board, "c", "FILES", area_directory_name(number))
    os.makedirs(directory, exist_ok=True)
    names = file_names(files - 1, rng)
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
    for host, _ in names:
        fd = os.open(os.path.join(directory, host), flags, 0o644)
        try:
            os.ftruncate(fd, file_size(rng))
            stamp = rng.randint(FIRST_TIME, LAST_TIME)
            os.utime(fd, (stamp, stamp))
        finally:
            os.close(fd)
    text = "\r\n".join(description_lines(names, lines, rng)) + "\r\n"
    with open(os.path.join(directory, "FILES.BBS"), "wb") as handle:
        handle.write(text.encode("cp437"))
    return number


def area_record(name, description_path, directory, level):
    def field(text):
        return text.encode("cp437")[:80].ljust(80, b"\0")
    record = field(name) + field(description_path) + field(directory)
    record += struct.pack("<H", level) + bytes(24)
    assert len(record) == RECORD_SIZE
    return record


def area_names(areas, seed):
    rng = random.Random(seed)
    return [area_name(number, rng) for number in range(1, areas + 1)]


def write_configuration(board, areas, seed):
    drive = os.path.join(board, "c")
    run = os.path.join(board, "run")
    for path in (os.path.join(drive, "PB"), os.path.join(drive, "OUT"), run):
        os.makedirs(path, exist_ok=True)
    names = area_names(areas, seed)
    with open(os.path.join(drive, "PB", "FILECFG.PRO"), "wb") as handle:
        for number, name in enumerate(names, start=1):
            directory = area_dos_directory(number)
            joiner = "" if directory.endswith("\\") else "\\"
            handle.write(area_record(name, f"{directory}{joiner}FILES.BBS", directory,
                                     number % (LIST_LEVEL + 1)))
        handle.write(area_record("Sysop only", "C:\\SYSOP\\FILES.BBS", "C:\\SYSOP", 65535))
    with open(os.path.join(drive, "HEADER.TXT"), "wb") as handle:
        handle.write(b"\r\n".join([b"  Benchmark Board", b"  " + b"\xc4" * 60,
                                   b"  Every file on the board", b""]))
    with open(os.path.join(run, "VELDA.CFG"), "wb") as handle:
        handle.write(b"Benchmark Board\r\nC:\\OUT\\VELDA.LST\r\nC:\\HEADER.TXT\r\n"
                     b"C:\\OUT\\OVERVIEW\r\n" + str(LIST_LEVEL).encode() + b"\r\n")
    with open(os.path.join(run, "VELSO.CFG"), "wb") as handle:
        handle.write(b"Benchmark Board\r\nC:\\OUT\\VELSO.LST\r\nC:\\HEADER.TXT\r\n")
        handle.write(str(areas).encode() + b"\r\n")
        for number, name in enumerate(names, start=1):
            handle.write(area_dos_directory(number).encode("cp437") + b"\r\n")
            handle.write(name.encode("cp437") + b"\r\n")


def read_parameters(board):
    try:
        with open(os.path.join(board, "board.json")) as handle:
            return json.load(handle)
    except (OSError, ValueError):
        return None


def make_board(args, log=print):
    """Builds the board (or keeps it with --reuse) and returns its directory."""
    board = os.path.abspath(args.directory)
    wanted = board_parameters(args)
    if args.reuse and read_parameters(board) == wanted:
        log(f"reusing the board in {board}")
        return board
    if os.path.exists(board):
        if os.listdir(board) and not os.path.exists(os.path.join(board, MARKER)):
            raise SystemExit(f"{board} exists and is not a generated board; not touching it")
        shutil.rmtree(board)
    os.makedirs(board)
    open(os.path.join(board, MARKER), "w").close()
    log(f"generating {args.areas} areas x {args.files} files, ~{args.lines} lines "
        f"per FILES.BBS in {board}")
    write_configuration(board, args.areas, args.seed)
    jobs = [(board, number, args.files, args.lines, args.seed)
            for number in range(1, args.areas + 1)]
    if args.jobs > 1 and args.areas > 1:
        with multiprocessing.Pool(args.jobs) as pool:
            for _ in pool.imap_unordered(make_area, jobs):
                pass
    else:
        for job in jobs:
            make_area(job)
    with open(os.path.join(board, "board.json"), "w") as handle:
        json.dump(wanted, handle)
    return board


def main(argv):
    make_board(parse_arguments(argv))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
