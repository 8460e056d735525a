#!/bin/sh
# Runs bench_game_shell_startup with the peer engine's hello world (bench/render/quads/hello) under one
# virtual X server (software rendering), the game, the game with a player already made and the peer
# taking turns in every round. The screen is 1280x1024 unless SCREEN says otherwise, so that the game's
# 1024x768 window fits and it starts in a window, as the peer does (on a smaller screen it goes full
# screen, and SDL waits 100 ms for a window manager that a virtual X server does not have).
# Usage: bench/game/shell/compare.sh [bench_game_shell_startup] [rounds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-build/release/bench/bench_game_shell_startup}
rounds=${2:-9}
screen=${SCREEN:-1280x1024x24}
command -v love >/dev/null || { echo "the peer engine is missing: apt-get install love" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: apt-get install xvfb" >&2; exit 1; }
SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 $screen" "$bench" "$rounds" --peer "$here/../../render/quads/hello"
