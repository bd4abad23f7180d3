#!/usr/bin/env python3
"""Completes a copy of the dialect board: creates the files its small areas
describe (sparse, so the repository holds only their FILES.BBS), and writes
FILES/ARCHIVE, an invented file area like those of public DOS archives: 846
files with lower-case names and a FILES.BBS of 427 KB whose entry lines
carry a size, a date and a time before the text and whose 5,000
continuation lines are indented with spaces.

Usage: make_dialects.py BOARD_DIR   (a copy of examples/dialects)
"""

import os
import random
import sys
import time
from pathlib import Path

ARCHIVE_FILES = 846
CONTINUATION_LINES = 5000
INDENT = " " * 31

# Files of the small areas: (path in the board, size, date), lower case as a
# Unix upload script leaves them.
SMALL_FILES = [
    ("FILES/COLUMNS/arcview.zip", 48213, (1994, 3, 14, 10, 30)),
    ("FILES/COLUMNS/dirsort.com", 9876, (1991, 12, 24, 18, 0)),
    ("FILES/COLUMNS/txtwrap.exe", 11258, (1993, 7, 1, 18, 5)),
    ("FILES/PIPES/DOORKIT.ZIP", 131072, (1995, 11, 2, 22, 5)),
    ("FILES/PIPES/MODEMTST.EXE", 20480, (1992, 5, 9, 9, 15)),
    ("FILES/UTF8/CAFE.TXT", 2000, (1996, 2, 29, 23, 58)),
    ("FILES/UTF8/MAPS.ZIP", 65536, (1996, 1, 20, 12, 0)),
    ("FILES/UTF8/NOTES.TXT", 900, (1995, 8, 8, 8, 8)),
]
BOARD_DATE = (1996, 3, 1, 12, 0)

SYLLABLES = ["ar", "bo", "cal", "dir", "ed", "fix", "go", "hex", "in", "jet", "kb", "lst", "mem",
             "net", "opt", "pak", "qk", "ram", "scr", "tsr", "un", "vid", "win", "xt", "zap"]
EXTENSIONS = ["zip", "zip", "zip", "arj", "lzh", "exe", "com"]
WHAT = ["Disk cache", "Directory lister", "Text editor", "File finder", "Memory manager",
        "Screen saver", "Keyboard macro tool", "Archive tester", "Hex viewer", "Print spooler",
        "Menu system", "Batch file helper", "Virus scanner", "Modem dialer", "Font loader"]
DETAILS = ["for DOS 3.3 and later", "with source code in C", "shareware, register for $15",
           "runs from a floppy", "needs 256 KB of memory", "works under a multitasker",
           "supports EGA and VGA", "freeware from a user group", "includes a full manual",
           "configurable through an INI file", "fixes the bugs of the previous release",
           "small and fast, written in assembler", "handles long command lines",
           "tested on 8088 to 486 machines", "German and English texts included"]


def set_date(path, date):
    stamp = time.mktime(date + (0, 0, 0, -1))
    os.utime(path, (stamp, stamp))


def sparse_file(path, size, date):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as out:
        out.truncate(size)
    set_date(path, date)


def archive_names(rng):
    names = set()
    while len(names) < ARCHIVE_FILES:
        base = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(2, 3)))[:6]
        base += str(rng.randint(10, 99))
        names.add(f"{base}.{rng.choice(EXTENSIONS)}")
    return sorted(names)


def write_archive(board):
    rng = random.Random(846)
    directory = board / "FILES" / "ARCHIVE"
    names = archive_names(rng)
    # Continuation lines per entry: 5,000 in all, spread over the entries.
    runs = [CONTINUATION_LINES // ARCHIVE_FILES] * ARCHIVE_FILES
    for i in rng.sample(range(ARCHIVE_FILES), CONTINUATION_LINES % ARCHIVE_FILES):
        runs[i] += 1
    lines = []
    for name, run in zip(names, runs):
        size = rng.randint(2000, 900000)
        date = (rng.randint(1989, 1996), rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23),
                rng.randint(0, 59))
        sparse_file(directory / name, size, date)
        year, month, day, hour, minute = date
        text = f"{rng.choice(WHAT)}, {rng.choice(DETAILS)}"
        columns = f"{name:<12} {size:>9,}  {month:02}-{day:02}-{year % 100:02}  {hour:02}:{minute:02}"
        # One entry in eight keeps all its text for the lines below it.
        if rng.randrange(8) == 0:
            lines.append(columns)
        else:
            lines.append(f"{columns}  {text}")
        for _ in range(run):
            detail = rng.choice(DETAILS)
            if rng.randrange(20) < 9:
                detail = f"{detail}; {rng.choice(DETAILS)}"[:64]
            lines.append(INDENT + detail)
    with open(directory / "FILES.BBS", "wb") as out:
        out.write("".join(line + "\r\n" for line in lines).encode("cp437"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    board = Path(sys.argv[1])
    for relative, size, date in SMALL_FILES:
        sparse_file(board / relative, size, date)
    write_archive(board)
    for path in board.rglob("*"):
        if path.is_file() and path.stat().st_mtime > time.mktime((2000, 1, 1, 0, 0, 0, 0, 0, -1)):
            set_date(path, BOARD_DATE)


if __name__ == "__main__":
    main()
