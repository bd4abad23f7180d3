#!/usr/bin/env bash
# Builds the programs if needed, runs velda on a scratch copy of the example
# board (the progress screen shows on this terminal), then prints the list
# and the ANSI overview it wrote, translated from CP437 to UTF-8.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build"
fi
cmake --build "$build" -j8 --target velda

board=$(mktemp -d "${TMPDIR:-/tmp}/velda-example.XXXXXX")
trap 'rm -rf "$board"' EXIT
cp -R "$root/examples/board/." "$board/"
python3 "$root/examples/make_board.py" "$board"

to_utf8() {
  if command -v iconv >/dev/null 2>&1; then
    iconv -f CP437 -t UTF-8 "$1"
  else
    python3 -c 'import sys; sys.stdout.write(open(sys.argv[1], "rb").read().decode("cp437"))' "$1"
  fi
}

status=0
(cd "$board" && DOS_DRIVE_C="$board" PROBOARD='C:\PB' "$build/bin/velda") || status=$?
if [ "$status" -ne 0 ]; then
  echo "velda ended with exit code $status" >&2
  exit "$status"
fi

echo
echo "==== C:\\LISTS\\ALLFILES.TXT"
to_utf8 "$board/LISTS/ALLFILES.TXT" | tr -d '\r'
echo "==== C:\\LISTS\\OVERVIEW.ans"
to_utf8 "$board/LISTS/OVERVIEW.ans" | tr -d '\r'
echo
