#!/usr/bin/env bash
# Extract benchmark. Makes an image of SECTORS sectors (default 333000, a
# 74-minute disc, 783 MB) holding an ISO 9660 tree of files that fill it,
# once clean and once with 1 in 1000 file sectors holding a wrong data byte
# (restored from its parity), warms the page cache, and prints the median
# of RUNS wall times of `dravonis-cli extract IMAGE DIR` beside the median
# of RUNS times of `cp IMAGE COPY` taken between them (so both see the same
# load), and their ratio. The goal: extract within 1.5 times cp.
#   bench/extract_image.sh            # SECTORS=... RUNS=... BUILD=... also work
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-perf}
sectors=${SECTORS:-333000}
runs=${RUNS:-7}
dir=${BENCH_DIR:-${TMPDIR:-/tmp}/dravonis-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target extract_tool dravonis-cli >/dev/null
tool=$build/bench/extract_tool
cli=$build/cli/dravonis-cli

mkdir -p "$dir"
clean=$dir/files-clean-$sectors.bin
damaged=$dir/files-damaged-$sectors.bin
[ -f "$clean" ] || "$tool" make "$clean" "$sectors" 0 1
[ -f "$damaged" ] || "$tool" make "$damaged" "$sectors" 1 2
out=$dir/extracted
copy=$dir/copy.bin

# One timed run of a command in nanoseconds, its output removed before.
timed() {
  rm -rf "$out" "$copy"
  sync
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $((end - start))
}

median() { sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'; }

echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for image in "$clean" "$damaged"; do
  cat "$image" >/dev/null
  rm -rf "$out"
  "$cli" extract "$image" "$out" >/dev/null 2>&1 || { echo "extract of $image failed" >&2; exit 1; }
  files=$(find "$out" -type f | wc -l)
  cps=() extracts=()
  for ((i = 0; i < runs; i++)); do
    cps+=("$(timed cp "$image" "$copy")")
    extracts+=("$(timed "$cli" extract "$image" "$out")")
  done
  cp_s=$(printf '%s\n' "${cps[@]}" | median)
  ex_s=$(printf '%s\n' "${extracts[@]}" | median)
  printf '%s: %s files; extract %ss, cp %ss, ratio %s\n' "$(basename "$image")" "$files" "$ex_s" "$cp_s" \
    "$(awk -v a="$ex_s" -v b="$cp_s" 'BEGIN { printf "%.2f", a / b }')"
done
rm -rf "$out" "$copy"
