#!/usr/bin/env bash
# Merge benchmark. Makes an image of SECTORS sectors (default 333000, a
# 74-minute disc, 783 MB) holding an ISO 9660 tree of files that fill it,
# and three dumps of it, each with 1 in 1000 sectors overwritten by random
# bytes at places of its own (dumps that mostly agree), warms the page
# cache, and prints the median of RUNS wall times of `dravonis-cli merge A
# B C -o OUT.bin` beside the median of RUNS times of `cat A B C >
# /dev/null` taken between them (so both see the same load), and their
# ratio. The goal: merge within 2 times cat.
#   bench/merge_images.sh            # SECTORS=... RUNS=... BUILD=... also work
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-perf}
sectors=${SECTORS:-333000}
runs=${RUNS:-5}
dir=${BENCH_DIR:-${TMPDIR:-/tmp}/dravonis-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target extract_tool dravonis-cli >/dev/null
tool=$build/bench/extract_tool
cli=$build/cli/dravonis-cli

mkdir -p "$dir"
clean=$dir/files-clean-$sectors.bin
[ -f "$clean" ] || "$tool" make "$clean" "$sectors" 0 1
dumps=()
for d in 1 2 3; do
  dump=$dir/dump$d-$sectors.bin
  if [ ! -f "$dump" ]; then
    cp "$clean" "$dump"
    # 1 in 1000 sectors of this dump's own, past the volume descriptors.
    for ((s = 100 + d * 7; s < sectors; s += 1000)); do
      dd if=/dev/urandom of="$dump" bs=2352 seek="$s" count=1 conv=notrunc status=none
    done
  fi
  dumps+=("$dump")
done
out=$dir/merged.bin

timed() {
  rm -f "$out"
  sync
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo $((end - start))
}
cat_dumps() { cat "${dumps[@]}" >/dev/null; }

median() { sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'; }

echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
cat_dumps
"$cli" merge "${dumps[@]}" -o "$out" >/dev/null 2>&1 || { echo "merge failed" >&2; exit 1; }
cmp -s "$out" "$clean" || { echo "the merge is not the clean image" >&2; exit 1; }
cats=() merges=()
for ((i = 0; i < runs; i++)); do
  cats+=("$(timed cat_dumps)")
  merges+=("$(timed "$cli" merge "${dumps[@]}" -o "$out")")
done
cat_s=$(printf '%s\n' "${cats[@]}" | median)
merge_s=$(printf '%s\n' "${merges[@]}" | median)
printf '3 dumps of %s sectors: merge %ss, cat %ss, ratio %s\n' "$sectors" "$merge_s" "$cat_s" \
  "$(awk -v a="$merge_s" -v b="$cat_s" 'BEGIN { printf "%.2f", a / b }')"
rm -f "$out"
