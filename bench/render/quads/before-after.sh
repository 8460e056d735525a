#!/bin/sh
# Runs the one-texture case of bench_render_quads and bench_render_atlas from two builds (an older
# checkout's and this one's), in turn, under one virtual X server (software rendering), REPEAT times,
# so that both builds see the same machine.
# Usage: bench/render/quads/before-after.sh BEFORE_BENCH_DIR [AFTER_BENCH_DIR] [frames] [quad counts...]
# The bench dirs hold bench_render_quads and bench_render_atlas (build/release/bench for this one).
# Environment: REPEAT (default 3).
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BEFORE_BENCH_DIR [AFTER_BENCH_DIR] [frames] [quad counts...]" >&2; exit 1; }
before=$1
after=${2:-build/release/bench}
frames=${3:-100}
[ $# -gt 3 ] && shift 3 || set --
counts=${*:-1000 10000 50000}
repeat=${REPEAT:-3}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: apt-get install xvfb" >&2; exit 1; }
export before after frames counts repeat
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    i=1
    while [ "$i" -le "$repeat" ]; do
        for build in before after; do
            eval dir=\$$build
            echo "== run $i: $build: one texture"
            "$dir/bench_render_quads" "$frames" $counts --case 1
            echo "== run $i: $build: atlas"
            "$dir/bench_render_atlas" "$frames" $counts
        done
        i=$((i + 1))
    done
'
