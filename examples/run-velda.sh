#!/usr/bin/env bash
# Builds velda if needed, runs it on a scratch copy of the example board (the
# progress screen shows on this terminal), then prints the list and the ANSI
# overview it wrote, translated from CP437 to UTF-8.
set -euo pipefail
source "$(dirname "$0")/example-board.sh"

build_program velda
make_board
run_in_board velda
show_file 'C:\LISTS\ALLFILES.TXT' "$board/LISTS/ALLFILES.TXT"
show_file 'C:\LISTS\OVERVIEW.ans' "$board/LISTS/OVERVIEW.ans"
echo
