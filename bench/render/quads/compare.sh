#!/bin/sh
# Runs bench_render_quads and the peer engine's script on the same quads, in turn, under one
# virtual X server (software rendering), REPEAT times, so that both see the same machine.
# Usage: bench/render/quads/compare.sh [bench_render_quads] [frames] [quad counts...]
# Environment: REPEAT (default 3).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-build/release/bench/bench_render_quads}
frames=${2:-100}
[ $# -gt 2 ] && shift 2 || set --
counts=${*:-1000 10000 50000}
repeat=${REPEAT:-3}
command -v love >/dev/null || { echo "the peer engine is missing: apt-get install love" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: apt-get install xvfb" >&2; exit 1; }
export bench frames counts repeat peer="$here/peer"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    i=1
    while [ "$i" -le "$repeat" ]; do
        echo "== run $i: ours"
        "$bench" "$frames" $counts
        echo "== run $i: peer"
        love "$peer" "$frames" $counts
        i=$((i + 1))
    done
'
