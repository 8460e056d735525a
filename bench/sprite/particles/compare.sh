#!/bin/sh
# Runs bench_sprite_particle_frames and the peer engine's particle script under one virtual X server
# (software rendering). For each particle count the two take turns, REPEAT times, the one that starts
# changing from round to round; each round's header notes the load average. At the end it prints,
# for each count, the median over the rounds of each run's median frame time (and of the update
# alone), with ours as a ratio to the peer's.
# Usage: bench/sprite/particles/compare.sh [bench_sprite_particle_frames] [frames] [particle counts...]
# Environment: REPEAT (default 3).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-build/release/bench/bench_sprite_particle_frames}
frames=${2:-100}
[ $# -gt 2 ] && shift 2 || set --
counts=${*:-1000 10000 100000}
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
        for count in $counts; do
            echo "== round $i, $count particles, load: $(cut -d" " -f1-3 /proc/loadavg)"
            if [ $((i % 2)) -eq 1 ]; then ours "$count"; peer "$count"; else peer "$count"; ours "$count"; fi
        done
        i=$((i + 1))
    done
' | tee "$log"
# Lines "<who> <count> <live> <ms> <spread> <update> <draw>" become the table of medians.
awk '
    function median(list,    n, v, i, j, t) {
        n = split(list, v, " ")
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    ($1 == "ours" || $1 == "peer") && $2 ~ /^[0-9]+$/ && $4 ~ /^[0-9.]+$/ {
        frame[$2 " " $1] = frame[$2 " " $1] " " $4
        update[$2 " " $1] = update[$2 " " $1] " " $6
        live[$2 " " $1] = $3
        if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 }
    }
    END {
        print ""
        print "medians over the rounds, ms per frame (and of the update alone)"
        printf "%-9s %9s %9s %10s %10s %8s %10s %10s\n", "particles", "live", "peer live", "ours", "peer", "x peer", "ours upd", "peer upd"
        for (k = 1; k <= n; k++) {
            c = order[k]
            o = median(frame[c " ours"]); p = median(frame[c " peer"])
            printf "%-9s %9s %9s %10.2f %10.2f %8.2f %10.3f %10.3f\n", c, live[c " ours"], live[c " peer"], o, p, (p > 0 ? o / p : 0), median(update[c " ours"]), median(update[c " peer"])
        }
    }
' "$log"
