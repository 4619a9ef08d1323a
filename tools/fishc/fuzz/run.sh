#!/usr/bin/env bash
# Builds the template reader's fuzz target with clang's libFuzzer and runs it.
#   tools/fishc/fuzz/run.sh [SECONDS]    (default 300)
# The corpus lives in build-fuzz/corpus; crashes are written to build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out=$root/build-fuzz
mkdir -p "$out/corpus"
flags="-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -DQT_NO_CAST_FROM_ASCII"
qt=$(pkg-config --cflags --libs Qt6Core Qt6Gui)
clang++ $flags -I"$root/src" \
  "$root/tools/fishc/fuzz/fuzz_fish.cpp" "$root/src/print/FishFormat.cpp" \
  "$root/src/print/FishProcessor.cpp" "$root/src/print/FishLayout.cpp" \
  "$root/src/data/Codepage.cpp" \
  $qt -o "$out/fuzz_fish"
# Seeds: the test fixtures compiled to templates.
if [ -x "$root/build/fishc" ]; then
  for src in "$root"/tests/data/print/*.json; do
    "$root/build/fishc" compile "$src" "$out/corpus/$(basename "$src" .json).fsh" || true
  done
fi
cp "$root"/tests/data/print/*.fsh "$out/corpus/" 2>/dev/null || true
cd "$out"
QT_QPA_PLATFORM=offscreen ./fuzz_fish -max_total_time="${1:-300}" -max_len=4096 -rss_limit_mb=1024 corpus
