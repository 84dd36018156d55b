#!/usr/bin/env bash
# The part of the content run inside the X session.
set -euo pipefail
binary=$1
work=$2
data="$work/data"
log="$data/log.txt"

e2e_name=e2e_content
source "$(dirname "$(readlink -f "$0")")/e2e_common.sh"

# The screen's mean brightness (0-255).
brightness() {
    convert "$1" -colorspace Gray -format "%[fx:int(255*mean)]" info:
}

cd "$data"
e2e_start "$binary"

# The front end's main has run once the music is registered; the logos then
# show until a click skips them, and the main menu makes its font.
wait_log ": Preloaded music \"music_brass_engine.mod\"" 60
wait_log "ZRT FULLY Activated" 30
window=$(xdotool search --name "Tessarine Omnivar" | head -1)
[ -n "$window" ] || fail "no window named Tessarine Omnivar"
for _ in $(seq 1 20); do
    xdotool mousemove 512 384 click 1
    grep -qF "+ Created font" "$log" && break
    sleep 0.5
done
wait_log "+ Created font" 30
sleep 1.5
import -window root "$work/menu.png"
# The menu's back is lit (no black screen), and the new-game button's face
# near its left end is violet.
[ "$(brightness "$work/menu.png")" -ge 15 ] || fail "the main menu is dark"
IFS=, read -r r g b <<<"$(pixel "$work/menu.png" 376 344)"
[ "$b" -gt "$g" ] && [ "$r" -gt "$g" ] || fail "no menu button at (376,344): $r,$g,$b"

# The options page opens over the menu and OK closes it.
xdotool mousemove 512 540 click 1
sleep 1
xdotool mousemove 700 380 click 1
sleep 0.5
xdotool mousemove 512 585 click 1
sleep 1

# No content error from the declarations or scripts, no script error dump.
if grep -E "^[0-9:]+ +- " "$log"; then
    fail "content error lines in log.txt"
fi
[ ! -s "$data/dump.txt" ] || fail "a script stopped: $(head -5 "$data/dump.txt")"
e2e_close "$window"
echo "$e2e_name: OK"
