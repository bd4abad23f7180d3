#!/usr/bin/env bash
# valgrind_run.sh PROGRAM_DIR SOURCE_DIR: one end-to-end run each of velda
# and velso on a copy of the example board (a few areas, FILES.BBS with
# continuation lines) and of promo with a key waiting, each under memcheck.
# Fails on any memcheck error or definite leak (exit code 99 of the program
# under valgrind), on any other failed run, and on a list that differs from
# the one the same program writes without valgrind.
set -euo pipefail
programs=$1
source=$2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/valgrind-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Headless: no window, no sound device, so SDL stays out of the runs.
export DISPLAY= WAYLAND_DISPLAY= SDL_AUDIODRIVER=dummy TZ=UTC
memcheck=(valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite
          --show-leak-kinds=definite)

make_board() {
  cp -R "$source/examples/board/." "$1/"
  python3 "$source/examples/make_board.py" "$1"
}

# run_list PROGRAM LIST: the program under memcheck and then without it, in
# two copies of the board; the two lists must be the same bytes.
run_list() {
  local program=$1 list=$2 status
  for copy in checked plain; do
    mkdir -p "$scratch/$program-$copy"
    make_board "$scratch/$program-$copy"
  done
  status=0
  (cd "$scratch/$program-checked" && DOS_DRIVE_C="$PWD" PROBOARD='C:\PB' \
     "${memcheck[@]}" "$programs/$program" < /dev/null > stdout 2> stderr) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$program under memcheck: exit code $status"
    cat "$scratch/$program-checked/stderr"
    return 1
  fi
  (cd "$scratch/$program-plain" && DOS_DRIVE_C="$PWD" PROBOARD='C:\PB' \
     "$programs/$program" < /dev/null > stdout 2> stderr)
  cmp "$scratch/$program-checked/$list" "$scratch/$program-plain/$list"
  echo "$program: clean under memcheck"
}

run_list velda LISTS/ALLFILES.TXT
run_list velso LISTS/DIRFILES.TXT

mkdir -p "$scratch/promo"
status=0
(cd "$scratch/promo" && printf x | "${memcheck[@]}" "$programs/promo" > stdout 2> stderr) || status=$?
if [ "$status" -ne 0 ]; then
  echo "promo under memcheck: exit code $status"
  cat "$scratch/promo/stderr"
  exit 1
fi
echo "promo: clean under memcheck"
