#!/usr/bin/env bash
# Makes every stored level record again and sets the levels' goals from the scripted player's
# scores on them, after a change to the player or to the levels:
#   tools/levelplayer/make-records-and-goals.sh [build folder] [jobs]
# (the build folder of `make build-test`, build/test by default). Four steps:
#   1. every record of tests/records/records.txt made whatever its result (RECORDS_ANY_RESULT=1),
#      the scores kept in <build folder>/records-scores.txt;
#   2. tools/levelplayer/set-goals.py sets each level's goal, expert and super expert from the
#      score of its own record (it stops, changing no level, when a day's score cannot give a goal
#      within its venue's rules: the player is to play that day better);
#   3. every record made again on the new goals (the display shows them and a banner slides in when
#      the score passes the goal, so what the player sees follows them), each ending as its row
#      expects, its goal being below its score;
#   4. the records played back (ctest -R '^Replay\.').
set -u
build=${1:-build/test}
jobs=${2:-3}
root=$(cd "$(dirname "$0")/../.." && pwd)
scores="$build/records-scores.txt"
start=$(date +%s)

cmake --build "$build" -j "$jobs" --target ts_level_player test_game_replay ts_replay_driver || exit 2
echo "== 1. every record, whatever its result"
RECORDS_ANY_RESULT=1 bash "$root/tools/levelplayer/make-records.sh" "$build" "$jobs" | tee "$scores"
[ "${PIPESTATUS[0]}" = 0 ] || { echo "a record could not be made (see the FAILED lines)" >&2; exit 1; }
echo "== 2. the goals"
python3 "$root/tools/levelplayer/set-goals.py" "$scores" || exit 1
# The program folder takes the level files with their new goals.
cmake --build "$build" -j "$jobs" --target lustrin_content || exit 2
echo "== 3. every record again, on the new goals"
# The display shows the goal and a banner slides in when the score passes it: what the player sees,
# and so where it clicks, follows the goals. Each record now ends as its row expects.
bash "$root/tools/levelplayer/make-records.sh" "$build" "$jobs" || { echo "a record did not end as its row expects" >&2; exit 1; }
echo "== 4. the records played back"
ctest --test-dir "$build" -R '^Replay\.' -j "$jobs" --output-on-failure || exit 1
echo "done in $(( ($(date +%s) - start) / 60 )) minutes"
