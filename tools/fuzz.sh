#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, build-fuzz/) and runs each fuzz
# target on its committed corpus.
#   tools/fuzz.sh --ci            every target for 30 s (what CI runs)
#   tools/fuzz.sh [SECONDS] [TARGET...]
#                                 every (or the named) target for SECONDS
#                                 (default 600), all at once in the background,
#                                 logs and findings in build-fuzz/runs/
# New inputs that grow coverage go to build-fuzz/runs/<target>/corpus, never
# into the committed corpus; a crash input lands in build-fuzz/runs/<target>/
# and the run fails. Commit a fixed crash input to tests/fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=600
if [ "${1:-}" = --ci ]; then
  seconds=30
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scan_image image_faults cue_sheet audio_length build_sector circ_decode subcode_decode iso9660)

cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The image targets' inputs are whole images: 30 sectors and a partial one;
# the ISO 9660 target's are logical blocks from 16: sixteen of them, room
# for a Joliet tree after the primary one.
max_len() { case $1 in scan_image | image_faults) echo 72000 ;; iso9660) echo 32773 ;; *) echo 8192 ;; esac; }

pids=()
for t in "${targets[@]}"; do
  run=build-fuzz/runs/$t
  mkdir -p "$run/corpus"
  inputs=("$root/$run/corpus" "$root/tests/fuzz/corpus/$t")
  [ -d "tests/fuzz/regressions/$t" ] && inputs+=("$root/tests/fuzz/regressions/$t")
  ( cd "$run" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$root/build-fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${inputs[@]}" >log 2>&1 ) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: clean for ${seconds}s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/runs/$t/log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz_$t: FAILED, see build-fuzz/runs/$t/log" >&2
    tail -n 40 "build-fuzz/runs/$t/log" >&2
    status=1
  fi
done
exit $status
