#!/bin/sh
# Runs the one-texture case of bench_render_quads and bench_render_atlas from two builds (an older
# checkout's and this one's), in turn, under one virtual X server (software rendering), REPEAT times,
# so that both builds see the same machine, the one that starts changing from round to round. At the
# end it prints, for each count and case, the median over the rounds of each run's median.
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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export before after frames counts repeat
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    i=1
    while [ "$i" -le "$repeat" ]; do
        echo "== round $i, load: $(cut -d" " -f1-3 /proc/loadavg)"
        order="before after"
        [ $((i % 2)) -eq 1 ] || order="after before"
        for build in $order; do
            eval dir=\$$build
            "$dir/bench_render_quads" "$frames" $counts --case 1 | sed "s/^/$build /"
            "$dir/bench_render_atlas" "$frames" $counts | sed "s/^/$build /"
        done
        i=$((i + 1))
    done
' | tee "$log"
# Lines "<build> <quads> <case> <ms> ..." become the table of medians over the rounds.
awk '
    function median(list,    n, v, i, j, t) {
        n = split(list, v, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    ($1 == "before" || $1 == "after") && $2 ~ /^[0-9]+$/ && $4 ~ /^[0-9.]+$/ {
        key = $2 " " $3
        times[$1 " " key] = times[$1 " " key] " " $4
        if (!(key in seen)) { seen[key] = 1; order[++n] = key }
    }
    END {
        print ""
        print "medians over the rounds, ms per frame"
        printf "%-8s %-9s %10s %10s %9s\n", "quads", "case", "before", "after", "after/before"
        for (k = 1; k <= n; k++) {
            b = median(times["before " order[k]]); a = median(times["after " order[k]])
            split(order[k], part, " ")
            printf "%-8s %-9s %10.1f %10.1f %9.2f\n", part[1], part[2], b, a, (b > 0 ? a / b : 0)
        }
    }
' "$log"
