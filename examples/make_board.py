#!/usr/bin/env python3
"""Completes a copy of the example board: writes ProBoard's binary area file
PB/FILECFG.PRO, creates the area files that are only sizes (sparse, so the
repository holds no filler) and the empty area directory, and gives every
file of the board its date.

Usage: make_board.py BOARD_DIR   (a copy of examples/board)
"""

import os
import struct
import sys
import time
from pathlib import Path

RECORD_SIZE = 266
FIELD_SIZE = 80

# (name, description file, file directory, access level), in ProBoard's order.
AREAS = [
    ("Uploads", r"C:\FILES\UPLOAD\FILES.BBS", "C:\\FILES\\UPLOAD\\", 10),
    ("Sysop Only", r"C:\FILES\SYSOP\FILES.BBS", r"C:\FILES\SYSOP", 100),
    ("Utilities", r"C:\FILES\UTIL\FILES.BBS", r"C:\FILES\UTIL", 0),
    ("New Arrivals", r"C:\PB\NEW.BBS", r"C:\FILES\NEW", 20),
    ("Door Games", r"C:\FILES\DOORS\FILES.BBS", r"C:\FILES\DOORS", 20),
]

# Files made here: (path in the board, size in bytes).
SIZED_FILES = [
    ("FILES/UPLOAD/ZIPFIX.ZIP", 48213),
    ("FILES/UPLOAD/QWKREAD.ZIP", 131072),
    ("FILES/UPLOAD/NOTES.TXT", 2000),
    ("FILES/UTIL/PACKIT.EXE", 233120),
    ("FILES/UTIL/LIST.COM", 9876),
    ("FILES/UTIL/ZIPPER21.EXE", 202574),
    ("FILES/DOORS/DRAGON.ZIP", 1000),
]

EMPTY_FILES = ["PB/NEW.BBS"]
EMPTY_DIRECTORIES = ["FILES/NEW"]

# Dates of the area files (local time); every other file gets BOARD_DATE.
FILE_DATES = {
    "FILES/UPLOAD/ZIPFIX.ZIP": (1994, 3, 14, 10, 30),
    "FILES/UPLOAD/QWKREAD.ZIP": (1995, 11, 2, 22, 5),
    "FILES/UPLOAD/MODEM.TXT": (1993, 7, 1, 8, 0),
    "FILES/UPLOAD/README.1ST": (1996, 1, 20, 12, 0),
    "FILES/UPLOAD/NOTES.TXT": (1996, 2, 29, 23, 58),
    "FILES/UTIL/PACKIT.EXE": (1992, 5, 9, 9, 15),
    "FILES/UTIL/LIST.COM": (1991, 12, 24, 18, 0),
    "FILES/UTIL/ZIPPER21.EXE": (1993, 2, 1, 2, 4),
    "FILES/DOORS/DRAGON.ZIP": (1995, 8, 8, 8, 8),
}
BOARD_DATE = (1996, 3, 1, 12, 0)


def text_field(text):
    data = text.encode("cp437")
    if len(data) > FIELD_SIZE:
        raise ValueError(f"field longer than {FIELD_SIZE} bytes: {text!r}")
    return data.ljust(FIELD_SIZE, b"\0")


def area_record(name, description_path, directory, level):
    record = text_field(name) + text_field(description_path) + text_field(directory)
    record += struct.pack("<H", level)
    return record.ljust(RECORD_SIZE, b"\0")


def set_date(path, date):
    stamp = time.mktime(date + (0, 0, 0, -1))
    os.utime(path, (stamp, stamp))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    board = Path(sys.argv[1])
    (board / "PB").mkdir(parents=True, exist_ok=True)
    with open(board / "PB" / "FILECFG.PRO", "wb") as out:
        for area in AREAS:
            out.write(area_record(*area))
    for relative, size in SIZED_FILES:
        path = board / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        with open(path, "wb") as out:
            out.truncate(size)
    for relative in EMPTY_FILES:
        (board / relative).touch()
    for relative in EMPTY_DIRECTORIES:
        (board / relative).mkdir(parents=True, exist_ok=True)
    for path in board.rglob("*"):
        if path.is_file():
            set_date(path, FILE_DATES.get(path.relative_to(board).as_posix(), BOARD_DATE))


if __name__ == "__main__":
    main()
