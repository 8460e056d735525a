#!/bin/sh
# Runs bench_render_quads and the peer engine's script on the same quads under one virtual X server
# (software rendering). For each quad count the two take turns, REPEAT times, the one that starts
# changing from round to round, so that a change in the machine's load touches both alike. At the end
# it prints, for each count and case, the median over the rounds of each run's median.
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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export bench frames counts repeat peer="$here/peer"
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    ours() { "$bench" "$frames" "$1" | sed "s/^/ours /"; }
    peer() { love "$peer" "$frames" "$1" | sed "s/^/peer /"; }
    i=1
    while [ "$i" -le "$repeat" ]; do
        for quads in $counts; do
            echo "== round $i, $quads quads, load: $(cut -d" " -f1-3 /proc/loadavg)"
            if [ $((i % 2)) -eq 1 ]; then ours "$quads"; peer "$quads"; else peer "$quads"; ours "$quads"; fi
        done
        i=$((i + 1))
    done
' | tee "$log"
# Lines "<who> <quads> <case> <ms> ..." become the table of medians over the rounds.
awk '
    function median(list,    n, v, i, j, t) {
        n = split(list, v, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    ($1 == "ours" || $1 == "peer") && $2 ~ /^[0-9]+$/ && $4 ~ /^[0-9.]+$/ {
        key = $2 " " $1 " " $3
        times[key] = times[key] " " $4
        if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 }
    }
    END {
        print ""
        print "medians over the rounds, ms per frame"
        printf "%-8s %-8s %10s %10s %10s %9s %9s\n", "quads", "textures", "ours", "peer", "floor", "x floor", "x peer"
        for (k = 1; k <= n; k++) {
            q = order[k]
            for (c = 1; c <= 2; c++) {
                tex = c == 1 ? "1" : "16"
                floorName = c == 1 ? "floor" : "floor16"
                o = median(times[q " ours " tex]); p = median(times[q " peer " tex])
                f = median(times[q " ours " floorName])
                printf "%-8s %-8s %10.1f %10.1f %10.1f %9.2f %9.2f\n", q, tex, o, p, f, (f > 0 ? o / f : 0), (p > 0 ? o / p : 0)
            }
        }
    }
' "$log"
