#!/usr/bin/env bash
# e2e_game.sh <tessarine binary> <built data folder> <work folder>
# Copies the built data folder, turns the log on and joysticks off, and runs
# the game session under Xvfb with a window manager.
set -euo pipefail
binary=$(readlink -f "$1")
built=$2
work=$3
here=$(dirname "$(readlink -f "$0")")

rm -rf "$work"
mkdir -p "$work"
cp -r "$built" "$work/data"
sed -i -e 's/^Work=.*/Work=true/' -e 's/^ImmedWrite=.*/ImmedWrite=true/' \
    -e 's/^usejoystick=.*/usejoystick=false/' "$work/data/game.ini"

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset SDL_VIDEODRIVER
exec "$here/../common/run-in-xvfb" --wm bash "$here/e2e_game_session.sh" "$binary" "$work"
