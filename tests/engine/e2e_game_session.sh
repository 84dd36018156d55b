#!/usr/bin/env bash
# The part of the game run inside the X session. A player's journey first:
# the logos skipped, bonus hints switched off, a new game on Hard, the board
# moved with the mouse and the ball launched, bricks broken (the HUD score
# changes), pause and resume (the HUD clock stops and goes on), the in-game
# menu, save and exit, the saved game resumed from the main menu, every life
# lost, a name entered, quit; then a second start finds the record in the
# high-score table. Afterwards the window is closed at each point of the
# journey in a run of its own; every run must end with 0, leave no sanitizer
# report and keep the save file whole.
set -euo pipefail
binary=$1
work=$2
data="$work/data"
log="$data/log.txt"
user="$work/user-data"
save="$user/tessarine/saves/save.tsr"

e2e_name=e2e_game
here=$(dirname "$(readlink -f "$0")")
source "$here/e2e_common.sh"

# Centres of the buttons the player presses (the screen is 1024 x 768).
main_new_game=(512 310)
main_resume=(512 375)
main_scores=(512 440)
main_options=(512 505)
main_quit=(512 635)
options_hints_minus=(540 550)
options_ok=(512 630)
new_game_harder=(684 460)
new_game_start=(512 560)
ingame_save_exit=(405 477)

# Screen regions (ImageMagick geometry): the HUD's score and clock, the
# in-game menu's panel, the bottom of the playfield where the board is, and
# the middle of the playfield where the game-over picture shows. The HUD's
# regions start right of the playfield (it ends at x 800): a ball or spark
# at the right wall would otherwise count as the score or clock changing.
hud_score=188x44+802+262
hud_clock=188x44+802+668
menu_panel=360x420+225+124
field_bottom=780x80+15+680
field_middle=560x160+125+304

hard=2
player_name=Tess

# ---- the log -------------------------------------------------------------

# Lines of log.txt before the mark do not count for since_within.
mark() {
    mark_at=$(wc -l <"$log" 2>/dev/null || echo 0)
}

# Whether the text $1 shows in log.txt after the mark within $2 seconds.
since_within() {
    for _ in $(seq 1 $(($2 * 10))); do
        tail -n +"$((mark_at + 1))" "$log" 2>/dev/null | grep -qF -- "$1" && return 0
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
        sleep 0.1
    done
    return 1
}

wait_since() {
    since_within "$1" "$2" || fail "no \"$1\" in log.txt within $2 s"
}

# The last line after the mark that holds $1.
line_since() {
    tail -n +"$((mark_at + 1))" "$log" | grep -F -- "$1" | tail -1
}

# ---- the screen ----------------------------------------------------------

shot() {
    import -window root "$work/$1.png"
}

# How many pixels of the region $3 differ clearly between the screenshots $1
# and $2.
differing() {
    convert "$work/$1.png" -crop "$3" +repage "$work/diff_a.png"
    convert "$work/$2.png" -crop "$3" +repage "$work/diff_b.png"
    compare -metric AE -fuzz 10% "$work/diff_a.png" "$work/diff_b.png" null: 2>&1 || true
}

# How many pixels of the region $2 of the screenshot $1 are near the
# game-over picture's red.
red_pixels() {
    convert "$work/$1.png" -crop "$2" +repage -fuzz 20% -fill white -opaque "rgb(217,51,51)" \
        -fill black +opaque white -format "%[fx:int(w*h*mean)]" info:
}

# Whether the HUD clock moves: two screenshots a little over a second apart
# (its colons blink every half second while the game runs).
clock_moves() {
    shot clock_a
    sleep 1.2
    shot clock_b
    [ "$(differing clock_a clock_b "$hud_clock")" -gt 0 ]
}

# ---- input ---------------------------------------------------------------

# The game reads the mouse's relative motion, in the front end too, so the
# pointer is first pushed against the top left corner, then moved to (x, y).
click() {
    xdotool mousemove_relative -- -3000 -3000
    sleep 0.1
    xdotool mousemove_relative -- "$1" "$2"
    sleep 0.1
    xdotool click 1
}

# The play state looks at the left button once a frame: a press for fire is
# held a while, so that a frame sees it even on a loaded machine.
fire() {
    xdotool mousedown 1
    sleep 0.3
    xdotool mouseup 1
}

# Keys go to the focused window.
keys() {
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key --delay 80 "$@"
}

# ---- runs ----------------------------------------------------------------

# start <run name>: starts the program; the previous run's files are kept
# under its name.
start() {
    run=$1
    rm -f "$log" "$data/dump.txt"
    mark_at=0
    e2e_start "$binary"
    window=
    for _ in $(seq 1 300); do
        window=$(xdotool search --name "Tessarine Omnivar" 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || fail "$run: the program ended before its window showed"
        sleep 0.2
    done
    [ -n "$window" ] || fail "$run: no window named Tessarine Omnivar"
}

# Checks what every run must leave: no sanitizer report, no script stopped
# by an error; keeps the run's files.
finish() {
    if grep -E "ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer" \
        "$work/stderr.txt"; then
        fail "$run: a sanitizer reported"
    fi
    [ ! -s "$data/dump.txt" ] || fail "$run: a script stopped: $(head -5 "$data/dump.txt")"
    mkdir -p "$work/runs"
    cp "$log" "$work/runs/$run.log.txt"
    cp "$work/stderr.txt" "$work/runs/$run.stderr.txt"
    pid=
}

# Waits for the program to end by itself and checks that it ended with 0.
wait_exit() {
    for _ in $(seq 1 $(($1 * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$run: the program did not end"
    local code
    set +e
    wait "$pid"
    code=$?
    set -e
    [ "$code" -eq 0 ] || fail "$run: the program ended with $code"
}

# ---- the save file -------------------------------------------------------

u8() {
    od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '
}

i32() {
    od -An -td4 --endian=little -j "$2" -N4 "$1" | tr -d ' '
}

# The text of at most $3 bytes at $2.
text_at() {
    dd if="$1" bs=1 skip="$2" count="$3" status=none | tr -d '\0'
}

# A whole save file: header and as many episode blocks as it counts, written
# by a version the next start accepts.
check_save() {
    [ -f "$1" ] || fail "$run: no save file at $1"
    local size count
    size=$(stat -c %s "$1")
    count=$(u8 "$1" 2)
    [ "$(u8 "$1" 1)" -eq 120 ] || fail "$run: the save file's version byte is $(u8 "$1" 1)"
    [ "$size" -eq $((118 + count * 1012)) ] ||
        fail "$run: the save file has $size bytes for $count episode blocks"
}

resumable() {
    [ $(($(u8 "$1" 35) & 128)) -ne 0 ]
}

# Record $4 (rank) of difficulty $3 in episode block $2: "name score".
record() {
    local at=$((118 + $2 * 1012 + 52 + ($3 * 10 + $4) * 24))
    echo "$(text_at "$1" "$at" 20) $(i32 "$1" $((at + 20)))"
}

# The high scores of every block, as one checksum.
records_sum() {
    local count k
    count=$(u8 "$1" 2)
    for k in $(seq 0 $((count - 1))); do
        dd if="$1" bs=1 skip=$((118 + k * 1012 + 52)) count=960 status=none
    done | md5sum | cut -d' ' -f1
}

# ---- steps of the journey ------------------------------------------------

# The logos show once the front end's scripts have loaded the music.
step_logos() {
    wait_since ": Loaded music" 90
}

# A click skips the logos; they may still be loading, so it is repeated,
# away from the main menu's buttons (a click too many must press nothing).
step_skip_logos() {
    for _ in $(seq 1 60); do
        click 100 700
        since_within "Menu: main menu" 1 && return 0
    done
    fail "$run: the logos did not give way to the main menu"
}

step_hints_off() {
    mark
    click "${main_options[@]}"
    wait_since "Menu: options page" 20
    click "${options_hints_minus[@]}"
    sleep 0.5
    click "${options_ok[@]}"
    wait_since "Menu: main menu" 20
}

# A new game of the chosen episode on Hard, where the ball is quickest.
step_new_game() {
    mark
    click "${main_new_game[@]}"
    wait_since "Menu: new game page" 20
    click "${new_game_harder[@]}"
    click "${new_game_harder[@]}"
    mark
    click "${new_game_start[@]}"
    wait_since "Menu: new game, episode" 20
    local line
    line=$(line_since "Menu: new game, episode")
    [[ "$line" == *"difficulty $hard" ]] || fail "$run: the new game is not on Hard: $line"
    episode=$(sed -E 's/.*episode ([0-9]+),.*/\1/' <<<"$line")
    wait_since "+ Loaded map" 60
}

step_resume() {
    mark
    click "${main_resume[@]}"
    wait_since "Menu: resume" 20
    wait_since "+ Loaded map" 60
}

# The level runs once its HUD clock moves.
step_level_runs() {
    for _ in $(seq 1 20); do
        clock_moves && return 0
    done
    fail "$run: the HUD clock does not move"
}

# The mouse moves the board: the bottom of the playfield changes far more
# than it does by itself (the ball waiting on the board glints). Then the
# board goes back against the left wall, where the levels start it: the
# ball, which leaves the board at an angle to the right, meets the bricks.
step_move_board() {
    shot board_a
    sleep 0.5
    shot board_b
    for _ in 1 2 3 4 5; do
        xdotool mousemove_relative -- 40 0
        sleep 0.1
    done
    sleep 0.5
    shot board_c
    local noise moved
    noise=$(differing board_a board_b "$field_bottom")
    moved=$(differing board_a board_c "$field_bottom")
    [ "$moved" -gt $((noise + 2000)) ] ||
        fail "$run: the board did not move with the mouse ($moved pixels changed, $noise by itself)"
    # Steps the pointer can make from the middle of the screen.
    for _ in $(seq 1 10); do
        xdotool mousemove_relative -- -100 0
        sleep 0.05
    done
    sleep 0.3
}

# Fire a few times: a press that comes before the ball sits on the board
# launches nothing, and once it flies, fire does nothing more.
step_launch() {
    fire
    sleep 0.3
    fire
    sleep 0.3
    fire
}

# Bricks break: the HUD score changes from what it showed at the start of
# the level. A lost ball is launched again.
step_break_bricks() {
    shot score_start
    for _ in $(seq 1 90); do
        sleep 0.5
        shot score_now
        [ "$(differing score_start score_now "$hud_score")" -gt 0 ] && return 0
        fire
    done
    fail "$run: the score did not change within 45 s"
}

# P pauses: the clock stops; P again and it goes on.
step_pause() {
    keys p
    local stopped=0
    for _ in 1 2 3 4 5; do
        if ! clock_moves; then
            stopped=1
            break
        fi
    done
    [ "$stopped" -eq 1 ] || fail "$run: the HUD clock goes on after P"
}

step_unpause() {
    keys p
    step_level_runs
}

# Escape opens the in-game menu over the playfield; the clock stops.
step_open_menu() {
    shot before_menu
    keys Escape
    for _ in $(seq 1 20); do
        sleep 0.3
        shot menu
        [ "$(differing before_menu menu "$menu_panel")" -gt 20000 ] && break
    done
    [ "$(differing before_menu menu "$menu_panel")" -gt 20000 ] ||
        fail "$run: the in-game menu did not open"
    ! clock_moves || fail "$run: the HUD clock goes on with the menu open"
}

# Save and exit writes the game into the save file and returns to the main
# menu, whose resume button is then shown.
step_save_exit() {
    mark
    click "${ingame_save_exit[@]}"
    wait_since "+ Opened/created savefile" 20
    wait_since "Menu: main menu" 30
    check_save "$save"
    resumable "$save" || fail "$run: the saved game is not marked resumable"
    cp "$save" "$work/saved.tsr"
}

# Launches every ball and lets it go by until the front end asks for a name
# (a click also dismisses the game-over picture).
step_lose_all() {
    mark
    for _ in $(seq 1 150); do
        fire
        since_within "Menu: name entry" 1 && break
    done
    wait_since "Menu: name entry" 1
    score=$(line_since "Menu: name entry" | sed -E 's/.*score ([0-9-]+).*/\1/')
    [ "$score" -gt 0 ] || fail "$run: the game ended with the score $score"
}

# With the last life, once launched: the ball is left to fall by until the
# game-over picture shows in the middle of the playfield (a click would
# dismiss it).
step_lose_to_picture() {
    for _ in $(seq 1 120); do
        sleep 0.5
        shot picture
        [ "$(red_pixels picture "$field_middle")" -gt 2000 ] && return 0
    done
    fail "$run: no game-over picture within 60 s"
}

step_dismiss_picture() {
    mark
    click 405 384
    wait_since "Menu: name entry" 30
}

step_enter_name() {
    mark
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool type --delay 100 "$player_name"
    keys Return
    wait_since "Record added: episode $episode, difficulty $hard, name \"$player_name\", score $score" 20
    wait_since "Menu: main menu" 20
}

step_quit() {
    mark
    click "${main_quit[@]}"
    wait_since "Exiting Game" 20
    wait_exit 60
}

step_scores() {
    mark
    click "${main_scores[@]}"
    wait_since "Menu: high scores page" 20
    wait_since "High score: episode $episode, difficulty $hard, best $player_name $score" 20
}

# ---- the journey ---------------------------------------------------------

cd "$data"
mkdir -p "$user"

start journey
step_logos
step_skip_logos
check_save "$save"
step_hints_off
step_new_game
step_level_runs
step_move_board
step_launch
step_break_bricks
step_pause
step_unpause
step_open_menu
step_save_exit
step_resume
step_lose_all
step_enter_name
step_quit
finish
check_save "$save"
[ "$(u8 "$save" 5)" -eq 0 ] || fail "journey: the bonus hints setting was not kept off"
[ "$(u8 "$save" 4)" -eq "$hard" ] || fail "journey: the difficulty setting was not kept"
! resumable "$save" || fail "journey: the resumed game can still be resumed"
[ "$(record "$save" "$episode" "$hard" 0)" = "$player_name $score" ] ||
    fail "journey: the save file's best record is \"$(record "$save" "$episode" "$hard" 0)\""
cp "$save" "$work/records.tsr"

start scores
step_logos
step_skip_logos
step_scores
e2e_close "$window"
finish
check_save "$save"
[ "$(records_sum "$save")" = "$(records_sum "$work/records.tsr")" ] ||
    fail "scores: the high scores changed"

# ---- closing the window ---------------------------------------------------

# put_byte <file> <offset> <value>
put_byte() {
    printf "\\$(printf %o "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# The file as save and exit wrote it holds the settings of the start (they
# are written at exit): bonus hints are switched off in it as the journey
# did, so no help window opens over the resumed game. A copy with the last
# life serves for the end of a game.
put_byte "$work/saved.tsr" 5 0
cp "$work/saved.tsr" "$work/last_life.tsr"
put_byte "$work/last_life.tsr" 92 0

# name | save file at the start (none for a fresh folder) | steps up to the
# point | whether the game is still resumable afterwards (- when it was not)
close_points=(
    "logos|none|step_logos|-"
    "main menu|saved|step_logos step_skip_logos|yes"
    "playing|saved|step_logos step_skip_logos step_resume step_level_runs step_launch|no"
    "paused|saved|step_logos step_skip_logos step_resume step_level_runs step_launch step_pause|no"
    "in-game menu|saved|step_logos step_skip_logos step_resume step_level_runs step_open_menu|no"
    "game over|last_life|step_logos step_skip_logos step_resume step_level_runs step_launch step_lose_to_picture|no"
    "name entry|last_life|step_logos step_skip_logos step_resume step_level_runs step_launch step_lose_to_picture step_dismiss_picture|no"
)
for entry in "${close_points[@]}"; do
    IFS='|' read -r point seed steps resume <<<"$entry"
    rm -rf "$user"
    mkdir -p "$(dirname "$save")"
    [ "$seed" = none ] || cp "$work/$seed.tsr" "$save"
    start "close at $point"
    for step in $steps; do
        "$step"
    done
    e2e_close "$window"
    finish
    run="close at $point"
    check_save "$save"
    if [ "$seed" != none ]; then
        [ "$(records_sum "$save")" = "$(records_sum "$work/$seed.tsr")" ] ||
            fail "$run: the high scores changed"
    fi
    case "$resume" in
    yes) resumable "$save" || fail "$run: the saved game was lost" ;;
    no) ! resumable "$save" || fail "$run: the resumed game can still be resumed" ;;
    esac
done
echo "$e2e_name: OK"
