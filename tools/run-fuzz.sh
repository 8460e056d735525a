#!/usr/bin/env bash
# Runs every fuzz harness of a TS_FUZZ build for a stated time, several at once.
#   tools/run-fuzz.sh BUILD_DIR SECONDS JOBS [NAME_REGEX]
# Each harness grows its own corpus in BUILD_DIR/fuzz/corpus/NAME (its seeds are read as well),
# writes a crashing or hanging input to BUILD_DIR/fuzz/findings/NAME/ and its log to
# BUILD_DIR/fuzz/logs/NAME.log. Prints one line per harness (runs, seconds, result; for an input
# past the harness's cost bound, the line that names its cost) and exits non-zero when any harness
# found something.
set -uo pipefail

build=${1:?build folder}
seconds=${2:-300}
jobs=${3:-$(nproc)}
only=${4:-}
list="$build/fuzz/harnesses.txt"
[ -f "$list" ] || { echo "error: $list is missing; configure with -DTS_FUZZ=ON first" >&2; exit 1; }

run_one() {
  local build=$1 seconds=$2 name=$3 program=$4
  shift 4
  local corpus="$build/fuzz/corpus/$name" findings="$build/fuzz/findings/$name" log="$build/fuzz/logs/$name.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  # A slow input counts as a finding (-timeout), and so does one that needs more than 2.5 GB.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null \
    "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" "$@" >"$log" 2>&1
  local status=$?
  local runs time
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  time=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' | tail -1)
  if [ $status -eq 0 ]; then
    printf '%-14s %10s runs %5ss  ok\n' "$name" "${runs:-?}" "${time:-$seconds}"
  else
    printf '%-14s %10s runs %5ss  FINDING (exit %d): %s, see %s\n' "$name" "${runs:-?}" "${time:-?}" "$status" \
      "$(ls -t "$findings" 2>/dev/null | head -1)" "$log"
    grep -m1 -o '==fuzz cost==.*' "$log" | sed 's/^/               /'
  fi
  return $status
}
export -f run_one

status=0
lines=()
while IFS=$'\t' read -r name program seeds; do
  [ -n "$name" ] || continue
  if [ -n "$only" ] && ! [[ $name =~ $only ]]; then continue; fi
  lines+=("$name"$'\t'"$program"$'\t'"$seeds")
done <"$list"
echo "fuzzing ${#lines[@]} harnesses for ${seconds}s each, $jobs at a time"
printf '%s\n' "${lines[@]}" |
  xargs -d '\n' -P "$jobs" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r -a f <<<"$1"; run_one "$2" "$3" "${f[@]}"' _ {} "$build" "$seconds" ||
  status=1
exit $status
