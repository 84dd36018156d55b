#!/usr/bin/env bash
# e2e_audio.sh <tessarine binary> <work folder>
# Starts the program under Xvfb with SDL's dummy audio driver in a folder
# that holds a "UserMusic" folder (a short WAV, a text file and a folder),
# and checks the audio manager's log lines; then closes the window.
set -euo pipefail
binary=$(readlink -f "$1")
work=$2

rm -rf "$work"
mkdir -p "$work/data/UserMusic/old"
data="$work/data"

cat > "$data/game.ini" <<'INI'
[init]
usejoystick=false
[log]
Work=true
ImmedWrite=true
INI

convert -size 1024x768 xc:'rgb(0,0,0)' "$data/intro_image.png"
convert -size 526x142 xc:'rgb(200,200,200)' "$data/intro_bar.png"
cat > "$data/pre_start" <<'DECL'
def_tex
    name intro_image_tex
    file intro_image.png
    center 0 0
end_tex
def_tex
    name intro_tessarine_tex
    file intro_bar.png
    center 0 0
end_tex
DECL
cat > "$data/start" <<'DECL'
zrt_entry quick_start.zrt
DECL
cat > "$data/quick_start.zrt" <<'ZRT'
function main
{
}
function Logos_Run
{
}
ZRT

# Half a second of silence: 8000 Hz, mono, 16-bit PCM.
{
    printf 'RIFF\x64\x1f\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00'
    printf '\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x40\x1f\x00\x00'
    head -c 8000 /dev/zero
} > "$data/UserMusic/tone.wav"
echo "not music" > "$data/UserMusic/notes.txt"

export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER
exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
set -euo pipefail
binary=$1; work=$2; data=$work/data; log=$data/log.txt
fail() {
    echo "e2e-audio: FAIL: $*" >&2
    [ -f "$log" ] && { echo "--- log.txt" >&2; cat "$log" >&2; }
    [ -f "$work/stderr.txt" ] && { echo "--- stderr" >&2; tail -50 "$work/stderr.txt" >&2; }
    [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null || true
    exit 1
}
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap "kill $wm 2>/dev/null || true" EXIT
# Alt+F4 below needs the window manager running; a loaded machine may take
# a while to start it.
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
gl_libs="libEGL.so.1:libGL.so.1:libEGL_mesa.so.0:libGLX_mesa.so.0:libglapi.so.0"
gl_libs="$gl_libs:/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"
cd "$data"
env LD_PRELOAD="$gl_libs" ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
    "$binary" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
# The manager is made at the first frame of the front end.
for _ in $(seq 1 600); do
    grep -qF ": Created AudioManager" "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the audio manager was made"
    sleep 0.1
done
has() { grep -qF -- "$1" "$log" || fail "no \"$1\" in log.txt"; }
has ": Creating AudioManager..."
has ": Created AudioManager"
has ": Trying to load user music: \"tone.wav\""
has ": Trying to load user music: \"notes.txt\""
has ": Trying to load user music: \"old\""
has "/UserMusic/tone.wav\""
grep -F ": Loaded user music: " "$log" | grep -qvF "/UserMusic/tone.wav\"" &&
    fail "a file other than tone.wav loaded as user music"
grep -qF "! Cannot init Bass" "$log" && fail "the dummy audio driver did not open"
window=$(xdotool search --name "Tessarine Omnivar" | head -1)
[ -n "$window" ] || fail "no window named Tessarine Omnivar"
# The key goes to the focused window, so it is tried again while a slow
# (sanitizer) build has not taken the focus yet.
for _ in 1 2 3 4 5; do
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    sleep 0.5
    xdotool key alt+F4
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null || break
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the window was closed"
set +e
wait "$pid"
code=$?
set -e
[ "$code" -eq 0 ] || fail "the program ended with $code"
if grep -q "WARNING: ThreadSanitizer" "$work/stderr.txt"; then
    fail "ThreadSanitizer reported"
fi
echo "e2e-audio: ok"
' e2e-audio "$binary" "$work"
