#!/usr/bin/env bash
# Whole-image scan benchmark. Makes a sample image of SECTORS Form 1 sectors
# (default 333000, a 74-minute disc, 783 MB), once clean and once with 1% of
# its sectors damaged, warms the page cache, and prints the best of RUNS
# scan times beside the time of `cat IMAGE > /dev/null`, their ratio, and the
# peak resident size of a scan. Checks that the scan of the damaged image
# lists exactly what the plain per-sector reference scan lists, and times
# Regenerate of 10 and of 1000 ticked rows on a copy of it (O(rows) I/O).
#   bench/scan_image.sh            # SECTORS=360000 RUNS=9 BUILD=build-perf also work
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-perf}
sectors=${SECTORS:-333000}
runs=${RUNS:-5}
dir=${BENCH_DIR:-${TMPDIR:-/tmp}/dravonis-bench}

if [ ! -x /usr/bin/time ]; then
  echo "needs /usr/bin/time: install the Debian package 'time' (tools/deps.sh native does)" >&2
  exit 1
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target scan_tool >/dev/null
tool=$build/bench/scan_tool
cli=$build/cli/dravonis-cli
if [ -f cli/CMakeLists.txt ]; then
  cmake --build "$build" -j "$(nproc)" --target dravonis-cli >/dev/null 2>&1 || true
fi

mkdir -p "$dir"
clean=$dir/clean-$sectors.bin
damaged=$dir/damaged-$sectors.bin
[ -f "$clean" ] || "$tool" make "$clean" "$sectors" 0 1
[ -f "$damaged" ] || "$tool" make "$damaged" "$sectors" 10 2

# Best wall time of `runs` runs of a command, in seconds.
best_of() {
  local best=
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    local t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v ns="$best" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

peak_rss_kib() {
  { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs"
echo "image: $sectors sectors, $(stat -c %s "$clean") bytes"
printf '%-34s %8s %8s %7s %10s\n' image scan cat ratio "peak RSS"
for image in "$clean" "$damaged"; do
  cat "$image" >/dev/null
  cat "$image" >/dev/null
  cat_time=$(best_of cat "$image")
  scan_time=$(best_of "$tool" scan "$image")
  rss=$(peak_rss_kib "$tool" scan "$image")
  ratio=$(awk -v s="$scan_time" -v c="$cat_time" 'BEGIN { printf "%.2f", s / c }')
  printf '%-34s %7ss %7ss %6sx %7s KiB\n' "engine scan, $(basename "$image")" "$scan_time" "$cat_time" "$ratio" "$rss"
  if [ -x "$cli" ]; then
    cli_time=$(best_of "$cli" scan "$image")
    cli_rss=$(peak_rss_kib "$cli" scan "$image")
    ratio=$(awk -v s="$cli_time" -v c="$cat_time" 'BEGIN { printf "%.2f", s / c }')
    printf '%-34s %7ss %7ss %6sx %7s KiB\n' "dravonis-cli scan, $(basename "$image")" "$cli_time" "$cat_time" "$ratio" \
      "$cli_rss"
  fi
done

# The list must be exactly the reference scan's: one seek and read per
# sector, the reference rebuild and a 2352-byte compare.
start=$(date +%s%N)
"$tool" reference "$damaged" >"$dir/reference.txt"
end=$(date +%s%N)
"$tool" scan "$damaged" >"$dir/scan.txt" 2>/dev/null
if cmp -s "$dir/reference.txt" "$dir/scan.txt"; then
  echo "damaged image: $(wc -l <"$dir/scan.txt") rows, identical to the reference scan" \
    "($(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')s)"
else
  echo "damaged image: the scan's rows differ from the reference scan's" >&2
  diff "$dir/reference.txt" "$dir/scan.txt" | head >&2
  exit 1
fi

# Regenerate touches only the ticked rows' sectors: its time grows with the
# rows, not with the image.
copy=$dir/regenerate.bin
for rows in 10 1000; do
  cp "$damaged" "$copy"
  cat "$copy" >/dev/null
  echo "regenerate: $("$tool" regenerate "$copy" "$rows" 2>/dev/null)"
done
rm -f "$copy"
