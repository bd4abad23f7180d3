#!/usr/bin/env bash
# Benchmarks velda and velso on a generated board against the I/O floor.
#   bench/run.sh [--areas N] [--files M] [--lines L] [--runs K] [--board DIR] [--fresh]
#   bench/run.sh --tiny          # a few seconds: checks that the benchmark works
#   bench/run.sh --outputs       # also the cost of --utf8, --json, --html, --new-list
# Builds the programs first (in build/, or BUILD_DIR) unless --bin-dir names
# a directory of built programs.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(dirname "$here")"

bin_dir=""
for ((i = 1; i <= $#; i++)); do
  if [ "${!i}" = "--bin-dir" ]; then
    next=$((i + 1))
    bin_dir="${!next:-}"
  fi
done

if [ -z "$bin_dir" ]; then
  build_dir="${BUILD_DIR:-$source_dir/build}"
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build_dir" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" >/dev/null
  set -- --bin-dir "$build_dir/bin" "$@"
fi

exec python3 "$here/run_bench.py" "$@"
