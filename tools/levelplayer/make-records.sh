#!/usr/bin/env bash
# Re-makes every stored level record of tests/records/records.txt with the scripted player, several
# at once: `make records` (after building the player), or directly
#   tools/levelplayer/make-records.sh <build folder> [jobs] [name regex]
# Each record is written to tests/records/<name>.txt only when its level ended as its row expects;
# with RECORDS_ANY_RESULT=1 whatever the result (to learn the scores that set the goals, see
# tools/levelplayer/set-goals.py: the records stay good once the goals are set from them).
set -u
build=${1:-build/test}
jobs=${2:-3}
only=${3:-.}
root=$(cd "$(dirname "$0")/../.." && pwd)
player="$build/bin/ts_level_player"
table="$root/tests/records/records.txt"
[ -x "$player" ] || { echo "no scripted player at $player (make build-test)" >&2; exit 2; }

make_one() {
    local name=$1 level=$2 prior=$3 checks=$4
    shift 4
    local options=("$@") expectLoss=()
    # A record buys in the upgrade shop only what its row names: the campaign plays the records one
    # after another in one player's progress, where what a level bought stays, and each record is
    # made from a new player's.
    [[ " $* " == *" --buy="* ]] || options+=(--buy-nothing)
    [[ ",$checks," == *,lose,* || -n "${RECORDS_ANY_RESULT:-}" ]] && expectLoss=(--allow-loss)
    local out
    out=$(mktemp -d)
    # The player draws the frames it looks at into a picture of its own; the screen stays dark. The
    # software renderer draws as the tests have it draw, so that a record made here is made again
    # alike by the tests that play a lesson live.
    if TS_DRAWING_OFF=1 LP_NATIVE_VECTOR_WIDTH=256 ASAN_OPTIONS=detect_leaks=0 "$player" "$level" "$out/record.txt" --prior-score="$prior" \
        "${expectLoss[@]}" "${options[@]}" --home="$out/home" >"$out/log.txt" 2>&1; then
        cp "$out/record.txt" "$root/tests/records/$name.txt"
        echo "$name: $(grep -E '^level [0-9]+ (win|lose)' "$out/log.txt")"
        rm -rf "$out"
    else
        echo "$name: FAILED, see $out/log.txt" >&2
        return 1
    fi
}
export -f make_one
export player root RECORDS_ANY_RESULT

grep -v '^#' "$table" | awk 'NF >= 4' | awk -v only="$only" '$1 ~ only' |
    xargs -P "$jobs" -L 1 bash -c 'make_one "$@"' _
