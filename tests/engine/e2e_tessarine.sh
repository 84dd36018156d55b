#!/usr/bin/env bash
# e2e_tessarine.sh <tessarine binary> <work folder>
# Starts the program in a folder made here, under Xvfb with a window manager
# (minimising needs one), and checks the loading screen, a second start, the
# device reset after minimise and restore, and the shutdown after the window
# is closed.
set -euo pipefail
binary=$(readlink -f "$1")
work=$2
here=$(dirname "$(readlink -f "$0")")

rm -rf "$work"
mkdir -p "$work/data"
data="$work/data"

source "$here/e2e_common.sh"
# Two pictures of plain colours, so the screenshot can be checked exactly.
e2e_make_data "$data" 'rgb(40,120,200)' 'rgb(230,160,40)'

# "start" keeps loading for several seconds: its script's main sleeps, and the
# declaration waits until main has run.
cat > "$data/start" <<'DECL'
zrt_entry slow_start.zrt
DECL
cat > "$data/slow_start.zrt" <<'ZRT'
function main
{
    sleep 8000;
}
function Logos_Run
{
}
ZRT

export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset SDL_VIDEODRIVER
exec "$here/../common/run-in-xvfb" --wm bash "$here/e2e_tessarine_session.sh" "$binary" "$work"
