#!/usr/bin/env bash
# The part of the content run inside the X session: the logos, the main menu
# and every page it opens, twice, so that a setting changed in the first run
# is found again in the second.
set -euo pipefail
binary=$1
work=$2
load_size=$3
data="$work/data"
log="$data/log.txt"
save="$work/user-data/tessarine/saves/save.tsr"

e2e_name=e2e_content
source "$(dirname "$(readlink -f "$0")")/e2e_common.sh"

# The screen's mean brightness (0-255).
brightness() {
    convert "$1" -colorspace Gray -format "%[fx:int(255*mean)]" info:
}

# The game reads the mouse's movement, not the pointer's place: a click at
# (x, y) first runs the pointer into the top left corner, then moves it there.
click() {
    xdotool mousemove_relative -- -3000 -3000
    sleep 0.1
    xdotool mousemove_relative -- "$1" "$2"
    sleep 0.1
    xdotool click 1
}

# Byte $1 of the save file, as a number.
save_byte() {
    od -An -tu1 -j "$1" -N1 "$save" | tr -d ' '
}

no_content_errors() {
    if grep -E "^[0-9:]+ +- " "$log"; then
        fail "content error lines in log.txt"
    fi
    [ ! -s "$data/dump.txt" ] || fail "a script stopped: $(head -5 "$data/dump.txt")"
}

# Starts the program and skips the logos; sets window.
start_to_menu() {
    rm -f "$log"
    e2e_start "$binary"
    # The front end's main has run once the music is registered; the logos
    # then show until a click skips them.
    wait_log ": Preloaded music \"music_brass_engine.mod\"" 60
    wait_log "ZRT FULLY Activated" 30
    window=$(xdotool search --name "Tessarine Omnivar" | head -1)
    [ -n "$window" ] || fail "no window named Tessarine Omnivar"
    # Away from every button of the menu that follows.
    for _ in $(seq 1 20); do
        click 900 100
        grep -qF "Menu: main menu" "$log" && break
        sleep 0.5
    done
    wait_log "Menu: main menu" 30
}

# Waits for the n-th "Menu: main menu" line (the menu is back after a page).
menu_again() {
    for _ in $(seq 1 100); do
        [ "$(grep -cF "Menu: main menu" "$log")" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "the main menu did not come back (wanted $1 times)"
}

# The score page is handed to the user's program: here one that notes it.
mkdir -p "$work/bin"
cat > "$work/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$1" >> "$work/opened.txt"
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

cd "$data"
start_to_menu
sleep 1.5
import -window root "$work/menu.png"
# The menu's back is lit (no black screen), and the new-game button's face
# near its left end is violet.
[ "$(brightness "$work/menu.png")" -ge 15 ] || fail "the main menu is dark"
IFS=, read -r r g b <<<"$(pixel "$work/menu.png" 376 320)"
[ "$b" -gt "$g" ] && [ "$r" -gt "$g" ] || fail "no menu button at (376,320): $r,$g,$b"

# New game: the difficulty arrows, then back.
click 512 310
wait_log "Menu: new game page" 10
click 684 460
sleep 0.3
click 512 630
menu_again 2

# Options: the sound volume one step down, sensitivity up, the bonus hints
# off (no help or hint window opens by itself in the game below); OK closes.
click 512 505
wait_log "Menu: options page" 10
click 540 310
sleep 0.3
click 680 430
sleep 0.3
click 540 550
sleep 0.3
click 512 630
menu_again 3

# High scores: the next difficulty, the score page, back.
click 512 440
wait_log "Menu: high scores page" 10
wait_log "High score: episode 0, difficulty 0" 10
click 684 335
wait_log "High score: episode 0, difficulty 1" 10
click 512 630
wait_log "Executed" 10
[ -s "$work/user-data/tessarine/scores.htm" ] || fail "no score page written"
for _ in $(seq 1 50); do
    grep -qsF "scores.htm" "$work/opened.txt" && break
    sleep 0.1
done
grep -qsF "scores.htm" "$work/opened.txt" || fail "the score page was not opened"
click 512 676
menu_again 4

# Help: both pages, a bonus pointed at, OK.
click 512 570
wait_log "Menu: help page" 10
click 602 621
wait_log "Menu: help page, bonuses" 10
xdotool mousemove_relative -- -3000 -3000
sleep 0.1
xdotool mousemove_relative -- 288 348
sleep 0.5
import -window root "$work/help.png"
click 512 621
menu_again 5

# The loading screen's plate fills as loading reads: the total it was
# given is what loading read, give or take a few per cent.
total=$(sed -n 's/.*SetLoadSize(\([0-9]*\)).*/\1/p' "$load_size")
loaded=$(sed -n 's/.*Loaded: \([0-9]*\) bytes.*/\1/p' "$log" | head -1)
[ -n "$total" ] && [ -n "$loaded" ] || fail "no load total ($total) or loaded count ($loaded)"
[ $((loaded * 100)) -ge $((total * 95)) ] && [ $((loaded * 100)) -le $((total * 105)) ] ||
    fail "loading read $loaded bytes, the loading screen expected $total"

# A game: the in-game menu, its help button, a bonus's hint from the help's
# bonuses page, each closed with enter, then the menu's exit button. Had a
# window not opened, an enter would have closed the menu instead (the next
# one launches the ball) and the exit click would miss: the main menu would
# not come back.
click 512 310
wait_log "Menu: new game page" 10
click 512 560
wait_log "Menu: new game, episode 0" 10
wait_log "+ Loaded map" 30
sleep 2
xdotool key Escape
sleep 0.5
click 405 431
sleep 0.5
click 272 194
sleep 0.5
import -window root "$work/hint.png"
xdotool key Return
sleep 0.3
xdotool key Return
sleep 0.3
click 405 523
menu_again 6

no_content_errors
e2e_close "$window"
[ "$(save_byte 9)" -eq 90 ] || fail "the sound volume in the save file is $(save_byte 9), not 90"
[ "$(save_byte 5)" -eq 0 ] || fail "the bonus hints are still on in the save file"

# A second start keeps the settings of the first (the save file is read back
# and written again at exit).
start_to_menu
no_content_errors
e2e_close "$window"
[ "$(save_byte 9)" -eq 90 ] || fail "the sound volume did not survive a restart: $(save_byte 9)"
[ "$(save_byte 5)" -eq 0 ] || fail "the bonus hints setting did not survive a restart"
echo "$e2e_name: OK"
