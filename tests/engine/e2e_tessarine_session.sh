#!/usr/bin/env bash
# The part of the end-to-end test that runs inside the X session.
set -euo pipefail
binary=$1
work=$2
data="$work/data"
log="$data/log.txt"

e2e_name=e2e
source "$(dirname "$(readlink -f "$0")")/e2e_common.sh"

cd "$data"
e2e_start "$binary"

# The loading screen: "start" sleeps 8 s, so it stays up meanwhile.
# A loaded machine (sanitizer builds beside other tests) may take a while to
# show the first loading frame, so the screen is looked at until it shows.
wait_log "+ Engine init OK" 60
for _ in $(seq 1 40); do
    sleep 0.5
    import -window root "$work/loading.png"
    bg=$(pixel "$work/loading.png" 100 100)
    [ "$bg" = "40,120,200" ] && break
done
[ "$bg" = "40,120,200" ] || fail "loading screen background at (100,100) is $bg"
# No load total was set, so nothing of the bar shows.
bar=$(pixel "$work/loading.png" 300 350)
[ "$bar" = "40,120,200" ] || fail "loading bar area at (300,350) is $bar"

# A second start asks the first to come to the front and ends with 0.
set +e
"${e2e_run_env[@]}" timeout 20 "$binary" >"$work/second.txt" 2>&1
second=$?
set -e
[ "$second" -eq 0 ] || fail "the second start ended with $second"

wait_log "Loaded: " 60
# The front end's first frame makes the audio manager: loading has ended.
wait_log "Creating AudioManager" 30

window=$(xdotool search --name "Tessarine Omnivar" | head -1)
[ -n "$window" ] || fail "no window named Tessarine Omnivar"

# Minimising loses the device; restoring it makes the engine reset it.
# On a loaded machine the window manager may not act on the first request,
# so each is asked again a few times before the test gives up.
for _ in 1 2 3 4; do
    xdotool windowminimize "$window"
    log_within "PAUSE" 8 && break
done
wait_log "PAUSE" 1
sleep 0.5
for _ in 1 2 3 4; do
    xdotool windowactivate "$window" 2>/dev/null || xdotool windowmap "$window"
    log_within "RESUME" 8 && break
done
wait_log "RESUME" 1
wait_log "Reset ok" 20

# Closing the window ends the program in order.
e2e_close "$window"

expected=(
    ": Shutdown..."
    ": Releasing Game Devices"
    ": Releasing Keyboard"
    ": Releasing DIDevice8"
    ": Releasing DirectInput8"
    ": Releasing D3DXSprite"
    ": Releasing D3DDevice"
    ": Releasing D3D"
    ": Shutdown complete"
)
last=0
for text in "${expected[@]}"; do
    # The first line that ends in exactly this text.
    line=$(awk -v t=":   $text" 'substr($0, length($0) - length(t) + 1) == t { print NR; exit }' "$log")
    [ -n "$line" ] || fail "no \"$text\" in log.txt"
    [ "$line" -gt "$last" ] || fail "\"$text\" out of order"
    last=$line
done

# The first start makes the save file in the per-user data folder; the
# shutdown writes it again. No episodes are declared: a header alone, whose
# writer version (byte 1) the next start accepts.
save="$work/user-data/tessarine/saves/save.tsr"
[ -f "$save" ] || fail "no save file at $save"
[ "$(stat -c %s "$save")" -eq 118 ] || fail "the save file has $(stat -c %s "$save") bytes, not 118"
[ "$(od -An -tu1 -j1 -N1 "$save" | tr -d ' ')" -eq 120 ] || fail "the save file's version byte is not 120"
[ "$(grep -cF -- "+ Opened/created savefile: $save" "$log")" -eq 2 ] ||
    fail "the save file was not written at the first start and at shutdown"
e2e_check_tsan
echo "e2e: ok"
