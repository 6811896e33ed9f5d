#!/usr/bin/env bash
# The main job: installs what the build needs, builds dravonis-cli, then runs
# it on a sample image with known damage: the scan lists the damaged sectors
# with what each needs, the repair rewrites them (correcting damaged data,
# keeping a backup), and a second scan is clean; then on the ISO 9660 sample,
# whose scan names the file of each damaged sector.
#
#   bash tools/demo.sh               the sample run
#   bash tools/demo.sh IMAGE.bin     scan your own image (.bin or .cue) instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/tools/deps.sh" native
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target dravonis-cli >/dev/null
cli=$root/build/cli/dravonis-cli

if [ $# -gt 0 ]; then
  # Status 1 only means sectors were listed; pass the status on for scripts.
  exec "$cli" scan "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Shows each command as typed, then runs it; allowed lists the exit
# statuses that are the expected outcome (1 = a scan listed sectors).
run() {
  local allowed=$1; shift
  echo
  echo "\$ dravonis-cli $*"
  local status=0
  "$cli" "$@" 2>&1 || status=$?
  case " $allowed " in
    *" $status "*) ;;
    *) echo "demo: unexpected exit status $status" >&2; exit 1 ;;
  esac
}

run 0 sample sample.bin --seed 1
run 1 scan sample.bin
run 0 repair sample.bin --correct --backup sample.dvb
run 0 scan sample.bin
run 0 sample disc.bin --iso --cue
run 1 scan disc.cue
run 0 repair disc.cue --backup disc.dvb
run 0 scan disc.cue
echo
echo "Done: the samples' damaged sectors were found (with the files they belong to), repaired, and rescans list none."
