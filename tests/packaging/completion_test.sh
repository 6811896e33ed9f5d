#!/usr/bin/env bash
# The bash completion of dravonis-cli, driven as bash drives it: COMP_WORDS
# and COMP_CWORD set for a command line, _dravonis_cli called, COMPREPLY read.
#   bash completion_test.sh <dravonis-cli.bash-completion>
set -uo pipefail
# shellcheck source=/dev/null
source "$1"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p games/disc1 notes
touch game.bin game.cue GAME2.BIN readme.txt game.dvb games/disc1/track.bin 'two words.bin'

failures=0
passes=0
# expect "<sorted replies>" word...   (the last word is the one being typed)
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _dravonis_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')
  if [ "$got" = "$want" ]; then
    passes=$((passes + 1))
  else
    echo "FAILED: '$*': got '$got', want '$want'"
    failures=$((failures + 1))
  fi
}

# Commands, and the options of each command.
expect "--help|--version|repair|restore|sample|scan" dravonis-cli ""
expect "repair|restore" dravonis-cli re
expect "--version" dravonis-cli --v
expect "--help|--json" dravonis-cli scan -
expect "--backup|--help|--json|--sector" dravonis-cli repair game.bin --
expect "--sectors|--seed" dravonis-cli sample --se
expect "" dravonis-cli nonsense ""

# IMAGE: folders and .bin/.cue files only, in either case.
expect "GAME2.BIN|game.bin|game.cue|games|notes|two words.bin" dravonis-cli scan ""
expect "game.bin|game.cue|games" dravonis-cli repair ga
expect "games/disc1" dravonis-cli scan games/
expect "games/disc1/track.bin" dravonis-cli scan games/disc1/
expect "two words.bin" dravonis-cli scan two

# Option values: numbers get nothing, the backup any file; they are no IMAGE.
expect "" dravonis-cli repair game.bin --sector ""
expect "game.bin|game.cue|game.dvb|games" dravonis-cli repair game.bin --backup ga
expect "game.bin|game.cue|game.dvb|games" dravonis-cli repair game.bin --backup = ga
expect "game.bin|game.cue|games" dravonis-cli repair --sector 200 ga
expect "game.bin|game.cue|games" dravonis-cli repair --sector = 200 ga
expect "" dravonis-cli repair game.bin ""

# restore IMAGE FILE: the backup is any file; sample FILE is any new file.
expect "game.bin|game.cue|games" dravonis-cli restore ga
expect "game.bin|game.cue|game.dvb|games" dravonis-cli restore game.bin ga
expect "" dravonis-cli restore game.bin game.dvb ""
expect "game.bin|game.cue|game.dvb|games" dravonis-cli sample ga

# After "--" every word is a file, even one that starts with a dash.
touch -- -odd.bin
expect "-odd.bin" dravonis-cli scan -- -o

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
