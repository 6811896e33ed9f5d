#!/usr/bin/env bash
# Whole-image scan benchmark. Makes a sample image of SECTORS Form 1 sectors
# (default 333000, a 74-minute disc, 783 MB), once clean and once with 1% of
# its sectors damaged, warms the page cache, and prints the median of RUNS
# wall times of each scan (the engine's single-threaded Scan, its parallel
# walk, dravonis-cli scan with --jobs 1 and with its default of every core)
# beside the median time of `cat IMAGE > /dev/null` taken between them, their
# ratio, and the peak resident size. Every figure names the CPU and the
# sector check kernel it ran on. Checks that dravonis-cli's scan and repair
# stay under 16 MiB at peak on an image where every sector is listed, that
# the scan of the damaged image lists exactly what the plain per-sector
# reference scan lists (on one thread and on every core), and times
# Regenerate of 10 and of 1000 ticked rows on a copy of it (O(rows) I/O).
# With BASELINE=DIR (the Release build folder of another checkout, such as
# main), runs that build's scan beside this one's on the same images, runs
# interleaved, and prints the ratio of the best times: the listed sectors'
# diagnosis must leave the clean image's scan within noise.
#   bench/scan_image.sh            # SECTORS=360000 RUNS=9 BUILD=build-perf BASELINE=../main/build-perf also work
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-perf}
sectors=${SECTORS:-333000}
runs=${RUNS:-7}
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

# Median wall time of `runs` runs of a command, in seconds; the runs of
# `cat` interleave with those of the scans, so both see the same load.
median_of() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'
}

peak_rss_kib() {
  { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

cpus=$(nproc)
mapfile -t info < <("$tool" info)
echo "machine: ${info[0]}, $cpus CPUs; load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo "kernels: ${info[1]}"
echo "image: $sectors sectors, $(stat -c %s "$clean") bytes; median of $runs runs"
printf '%-56s %8s %8s %7s %10s  %s\n' scan time cat ratio "peak RSS" "CPU, sector check"
# One figure: label, then the command.
figure() {
  local label=$1
  shift
  cat "$image" >/dev/null
  local cat_time scan_time rss ratio
  cat_time=$(median_of cat "$image")
  scan_time=$(median_of "$@")
  rss=$(peak_rss_kib "$@")
  ratio=$(awk -v s="$scan_time" -v c="$cat_time" 'BEGIN { printf "%.2f", s / c }')
  printf '%-56s %7ss %7ss %6sx %6s KiB  %s, %s\n' "$label, $(basename "$image")" "$scan_time" "$cat_time" "$ratio" \
    "$rss" "${info[0]}" "${info[2]}"
}
for image in "$clean" "$damaged"; do
  cat "$image" >/dev/null
  figure "engine Scan (dialog, 1 thread)" "$tool" scan "$image"
  figure "engine parallel walk, $cpus threads" "$tool" scan "$image" 0
  if [ -x "$cli" ]; then
    figure "dravonis-cli scan --jobs 1" "$cli" scan "$image" --jobs 1
    [ "$cpus" -le 4 ] || figure "dravonis-cli scan --jobs 4" "$cli" scan "$image" --jobs 4
    figure "dravonis-cli scan (default: $cpus jobs)" "$cli" scan "$image"
  fi
done

# What the damaged image's listed sectors are: the command line's summary.
if [ -x "$cli" ]; then
  echo "damaged image, dravonis-cli scan: $("$cli" scan "$damaged" 2>&1 >/dev/null | grep "sectors examined" | sed 's/^[^:]*: [^:]*: //')"
fi

# This build against the baseline build, interleaved so both see the same
# machine: the better of two medians of runs each, the dialog's one thread
# (the engine) and the command line on every core.
if [ -n "${BASELINE:-}" ]; then
  base_tool=$BASELINE/bench/scan_tool
  base_cli=$BASELINE/cli/dravonis-cli
  printf '%-34s %8s %8s %7s\n' "against $BASELINE" this base ratio
  for image in "$clean" "$damaged"; do
    for pair in "$tool:$base_tool:engine scan" "$cli:$base_cli:dravonis-cli scan"; do
      IFS=: read -r mine theirs what <<<"$pair"
      [ -x "$mine" ] && [ -x "$theirs" ] || continue
      best_mine= best_theirs=
      for ((round = 0; round < 2; round++)); do
        t=$(median_of "$mine" scan "$image"); b=$(median_of "$theirs" scan "$image")
        best_mine=$(awk -v a="$t" -v b="${best_mine:-$t}" 'BEGIN { print (a < b ? a : b) }')
        best_theirs=$(awk -v a="$b" -v b="${best_theirs:-$b}" 'BEGIN { print (a < b ? a : b) }')
      done
      ratio=$(awk -v s="$best_mine" -v c="$best_theirs" 'BEGIN { printf "%.3f", s / c }')
      printf '%-34s %7ss %7ss %6sx\n' "$what, $(basename "$image")" "$best_mine" "$best_theirs" "$ratio"
    done
  done
fi

# The list must be exactly the reference scan's: one seek and read per
# sector, the reference rebuild and a 2352-byte compare.
start=$(date +%s%N)
"$tool" reference "$damaged" >"$dir/reference.txt"
end=$(date +%s%N)
"$tool" scan "$damaged" >"$dir/scan.txt" 2>/dev/null
"$tool" scan "$damaged" 0 >"$dir/scan-parallel.txt" 2>/dev/null
if cmp -s "$dir/reference.txt" "$dir/scan.txt" && cmp -s "$dir/reference.txt" "$dir/scan-parallel.txt"; then
  echo "damaged image: $(wc -l <"$dir/scan.txt") rows, identical to the reference scan" \
    "($(awk -v ns=$((end - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')s), on one thread and on $cpus"
else
  echo "damaged image: the scan's rows differ from the reference scan's" >&2
  diff "$dir/reference.txt" "$dir/scan.txt" | head >&2
  diff "$dir/reference.txt" "$dir/scan-parallel.txt" | head >&2
  exit 1
fi

# Memory does not grow with the damage: on an image where every sector past
# 171 is listed, dravonis-cli's scan and repair stay under 16 MiB at peak.
if [ -x "$cli" ]; then
  listed_all=$dir/all-listed-$sectors.bin
  [ -f "$listed_all" ] || "$tool" make "$listed_all" "$sectors" 1000 3
  limit_kib=16384
  scan_rss=$(peak_rss_kib "$cli" scan "$listed_all")
  copy=$dir/all-listed-repair.bin
  cp "$listed_all" "$copy"
  repair_rss=$(peak_rss_kib "$cli" repair "$copy")
  rm -f "$copy"
  echo "every sector listed: dravonis-cli scan ($cpus jobs) peak RSS $scan_rss KiB, repair $repair_rss KiB" \
    "(limit $limit_kib KiB)"
  if [ "$scan_rss" -ge "$limit_kib" ] || [ "$repair_rss" -ge "$limit_kib" ]; then
    echo "peak RSS over $limit_kib KiB with every sector listed" >&2
    exit 1
  fi
fi

# Regenerate touches only the ticked rows' sectors: its time grows with the
# rows, not with the image.
copy=$dir/regenerate.bin
for rows in 10 1000; do
  cp "$damaged" "$copy"
  cat "$copy" >/dev/null
  echo "regenerate: $("$tool" regenerate "$copy" "$rows" 2>/dev/null) (${info[0]}, ${info[2]})"
done
rm -f "$copy"
