#!/usr/bin/env bash
# Builds velso if needed, runs it on a scratch copy of the example board with
# the directories of its VELSO.CFG, then prints the list it wrote.
set -euo pipefail
source "$(dirname "$0")/example-board.sh"

build_program velso
make_board
run_in_board velso
show_file 'C:\LISTS\DIRFILES.TXT' "$board/LISTS/DIRFILES.TXT"
