#!/usr/bin/env bash
# The bash completion of dravonis-cli, driven as bash drives it: COMP_WORDS
# and COMP_CWORD set for a command line, _dravonis_cli called, COMPREPLY read.
# The completion reads the commands and options from the program's --help.
#   bash completion_test.sh <dravonis-cli.bash-completion> <dravonis-cli>
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p games/disc1 notes
touch game.bin game.cue GAME2.BIN readme.txt game.dvb games/disc1/track.bin 'two words.bin'

failures=0
passes=0
# expect "<sorted replies>" word...   (the last word is the one being typed;
# the first, "dravonis-cli", stands for the program)
expect() {
  local want=$1
  shift
  COMP_WORDS=("$program" "${@:2}")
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
expect "repair|replace|restore" dravonis-cli re
expect "scan" dravonis-cli sc
expect "--version" dravonis-cli --v
expect "--jobs|--json" dravonis-cli scan --j
expect "--recursive" dravonis-cli scan --r
expect "--sector" dravonis-cli repair game.bin --sec
expect "--backup" dravonis-cli repair game.bin --b
expect "--sectors|--seed" dravonis-cli sample --se
expect "--iso" dravonis-cli sample --i
expect "--help" dravonis-cli restore --h
expect "" dravonis-cli nonsense ""
# Every option of every command the program's --help names, each alone.
while IFS= read -r line; do
    [[ $line == "  dravonis-cli "[a-z]* ]] || continue
    read -ra words <<<"${line#  dravonis-cli }"
    for option in $(grep -o -- '--[a-z-]*' <<<"${line#  dravonis-cli }" | sort -u); do
        got=$(COMP_WORDS=("$program" "${words[0]}" "$option"); COMP_CWORD=2; COMPREPLY=(); _dravonis_cli
              printf '%s\n' "${COMPREPLY[@]}" | grep -cx -- "$option")
        if [ "$got" = 1 ]; then
            passes=$((passes + 1))
        else
            echo "FAILED: '${words[0]} $option' is not completed"
            failures=$((failures + 1))
        fi
    done
done < <("$program" --help)

# IMAGE: folders and .bin/.cue files only, in either case.
expect "GAME2.BIN|game.bin|game.cue|games|notes|two words.bin" dravonis-cli scan ""
expect "game.bin|game.cue|games" dravonis-cli repair ga
expect "games/disc1" dravonis-cli scan games/
expect "games/disc1/track.bin" dravonis-cli scan games/disc1/
expect "two words.bin" dravonis-cli scan two
# scan takes many images; repair one.
expect "game.bin|game.cue|games" dravonis-cli scan game.bin ga
expect "" dravonis-cli repair game.bin ga
# merge takes many dumps, each an image, and -o OUT any file.
expect "game.bin|game.cue|games" dravonis-cli merge game.bin ga
expect "game.bin|game.cue|game.dvb|games" dravonis-cli merge game.bin game.cue -o ga
expect "--first-address|--force" dravonis-cli merge game.bin --f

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
expect "game.bin|game.cue|game.dvb|games" dravonis-cli replace game.bin /README.TXT readme.txt --backup ga
expect "--first-address|--force" dravonis-cli replace game.bin --f
expect "game.bin|game.cue|game.dvb|games" dravonis-cli sample ga
# verify: many images, and its datafile any file.
expect "verify" dravonis-cli ve
expect "game.bin|game.cue|games" dravonis-cli verify game.cue ga
expect "game.bin|game.cue|game.dvb|games" dravonis-cli verify game.cue --dat ga
# patch IMAGE PATCH: the patch, -o's new file and --cue's sheet are any file.
expect "game.bin|game.cue|game.dvb|games" dravonis-cli patch game.bin ga
expect "game.bin|game.cue|game.dvb|games" dravonis-cli patch game.bin game.dvb -o ga
expect "game.bin|game.cue|games" dravonis-cli patch -o out.bin ga
expect "--backup" dravonis-cli patch game.bin game.dvb --b
expect "--cue" dravonis-cli patch game.bin game.dvb --c
expect "game.bin|game.cue|games" dravonis-cli diff game.bin ga

# After "--" every word is a file, even one that starts with a dash.
touch -- -odd.bin
expect "-odd.bin" dravonis-cli scan -- -o

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
