#!/bin/sh
# The game beside the peer engine, like for like, under one virtual X server (software rendering,
# a 1280x1024 screen unless SCREEN says otherwise, where the game and the peers fill the screen
# with the game's 1024x768 picture scaled):
#
# 1. Start-up: bench_game_shell_startup, the game (from a fresh user folder and with a player
#    already made), the peer's hello world (bench/render/quads/hello) and the like-for-like peer
#    (bench/game/shell/peer: the game's general library, and the menu's first frame) taking turns in
#    every round; time from process start to the first presented frame, and the peak memory.
# 2. A level: bench_game_level_replay (level LEVEL, 3 unless set, FRAMES frames, 300 unless set) and
#    the like-for-like peer (bench/game/level/peer: the level's pictures, its layers and 200
#    sprites), the one that starts alternating from round to round; median and 99th percentile
#    frame time and the peak memory.
#
# Both peers read the pictures, sheets and sounds the build made (the assets folder beside the
# game's probes); each round notes the machine's load average. At the end: the medians over the
# rounds.
#
# Usage: bench/game/compare-peers.sh [build/release] [rounds]          (5 rounds by default)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/release}" && pwd)
rounds=${2:-5}
frames=${FRAMES:-300}
level=${LEVEL:-3}
screen=${SCREEN:-1280x1024x24}
command -v love >/dev/null || { echo "the peer engine is missing: apt-get install love" >&2; exit 1; }
if [ -z "${COMPARE_PEERS_INSIDE:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: apt-get install xvfb" >&2; exit 1; }
    COMPARE_PEERS_INSIDE=1 SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null FRAMES=$frames LEVEL=$level \
        exec xvfb-run -a -s "-screen 0 $screen" "$0" "$build" "$rounds"
fi
assets=$build/bin/assets
load() { cut -d' ' -f1 /proc/loadavg; }

echo "== start-up: time to the first presented frame of the main menu, peak resident memory"
"$build/bench/bench_game_shell_startup" "$rounds" --peer "$here/../render/quads/hello" --like "$here/shell/peer"

echo
echo "== level $level: $frames frames, median and 99th percentile ms a frame, peak resident MB"
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
ours() {
    line=$("$build/bench/bench_game_level_replay" - "$level" "$frames")
    echo "$line" | sed -n 's/.*median \([0-9.]*\) ms, 99th percentile \([0-9.]*\) ms, peak resident \([0-9.]*\) MB/\1 \2 \3/p' \
        >>"$results/ours"
    echo "  ours  $(tail -n 1 "$results/ours")"
}
peer() {
    line=$(love "$here/level/peer" "$assets" "$frames" "$level")
    echo "$line" | awk '{ printf "%s %s %.1f\n", $4, $6, $8 / 1024 }' >>"$results/peer"
    echo "  peer  $(tail -n 1 "$results/peer")"
}
round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round, load average $(load)"
    if [ $((round % 2)) -eq 1 ]; then ours; peer; else peer; ours; fi
    round=$((round + 1))
done

median() { # column of a results file
    cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo
echo "medians of $rounds rounds      median ms   p99 ms   peak MB"
for who in ours peer; do
    printf '%-28s %9s %8s %9s\n' "$who" "$(median "$results/$who" 1)" "$(median "$results/$who" 2)" "$(median "$results/$who" 3)"
done
awk -v a="$(median "$results/ours" 1)" -v b="$(median "$results/peer" 1)" -v c="$(median "$results/ours" 3)" \
    -v d="$(median "$results/peer" 3)" 'BEGIN { printf "ours x peer: frame %.2f, peak %.2f\n", a / b, c / d }'
