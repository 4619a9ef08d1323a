#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build folder and runs
# each over its seed corpus and the saved crash inputs, then for a fixed
# number of fresh runs. CI uses the small default; for a long session give
#   FUZZ_SECONDS=600 bash scripts/run-fuzz.sh            (every target)
#   FUZZ_SECONDS=600 bash scripts/run-fuzz.sh envelope   (one target)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
runs=${FUZZ_RUNS:-3000}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(envelope text_template xml_template ed807_xml ed807_zip soap_reply sql_dialect onec_import
    payment_message)
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTALIRON_FUZZ=ON -DTALIRON_WERROR=OFF \
  -DTALIRON_BUILD_TESTS=OFF -DTALIRON_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}"

# Qt keeps a few objects to the end of the process: leaks are not findings.
export ASAN_OPTIONS=detect_leaks=0
extra=()
if [ -n "${FUZZ_SECONDS:-}" ]; then
  # A long run: libFuzzer's memory limit is checked against the process's
  # peak RSS, and under AddressSanitizer that keeps rising with no leak of
  # ours (the same inputs replayed a million times without the sanitizer stay
  # at 10 MB): 256 MB of freed blocks are held in quarantine, and freed pages
  # are never given back, so every size class keeps its highest use. A
  # smaller quarantine still catches use after free of recent blocks; pages
  # go back every second (sql_dialect, 10 minutes: 637 MB with the defaults,
  # 303 MB with these). A single allocation above 512 MB is reported at once,
  # with the input that made it, not a later one.
  export ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=64:allocator_release_to_os_interval_ms=1000
  extra=(-malloc_limit_mb=512)
fi
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/$t
  work=$build/fuzz-corpus/$t
  mkdir -p "$work"
  limit=(-runs="$runs")
  if [ -n "${FUZZ_SECONDS:-}" ]; then limit=(-max_total_time="$FUZZ_SECONDS"); fi
  echo "== fuzz_$t ${limit[*]}"
  # Crash inputs found before are kept in the corpus and replayed first.
  log=$build/fuzz-$t.log
  status=0
  "$build/fuzz/fuzz_$t" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz-$t-" -print_final_stats=1 "${limit[@]}" ${extra[@]+"${extra[@]}"} \
    "$work" "$corpus" \
    >"$log" 2>&1 || status=$?
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs)|ERROR|SUMMARY" "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$t failed (exit $status); the input is in $build/fuzz-$t-*, the log in $log"
    exit 1
  fi
done
