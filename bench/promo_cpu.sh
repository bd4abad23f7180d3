#!/usr/bin/env bash
# CPU time of promo's banner over a few seconds of headless running with no
# key: standard input is a pipe kept open without data, so the banner runs
# until the measurement ends it with Ctrl-C. A frame waits for the 70 Hz
# retrace asleep, so the CPU time should be a small fraction of the wall time.
# Usage: bench/promo_cpu.sh [PROMO] [SECONDS]
set -eu

promo=${1:-build/bin/promo}
seconds=${2:-5}
[ -x "$promo" ] || { echo "no program at $promo (build first)"; exit 1; }

work=$(mktemp -d)
pid=
cleanup() {
  exec 3>&- 2> /dev/null || true
  [ -n "$pid" ] && kill "$pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/keys"
env -u DISPLAY -u WAYLAND_DISPLAY "$promo" < "$work/keys" > /dev/null 2>&1 &
pid=$!
exec 3> "$work/keys"
sleep "$seconds"

# utime and stime (fields 14 and 15 of /proc/PID/stat) in clock ticks; the
# name field may hold spaces, so count from after its closing parenthesis.
ticks=$(sed 's/^.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }')
hz=$(getconf CLK_TCK)
kill -INT "$pid"
wait "$pid" || true
pid=

awk -v t="$ticks" -v hz="$hz" -v s="$seconds" \
  'BEGIN { cpu = t / hz; printf "promo headless, no key, %s s: CPU %.3f s (%.2f%% of one core)\n", s, cpu, 100 * cpu / s }'
