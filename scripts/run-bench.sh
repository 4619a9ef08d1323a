#!/usr/bin/env bash
# Runs every benchmark program of the build and prints its table.
set -euo pipefail
build=${1:-build}
found=0
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b"
done
[ "$found" = 1 ] || echo "no benchmark programs were built"
