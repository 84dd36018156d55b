#!/usr/bin/env bash
# e2e_audio.sh <tessarine binary> <work folder>
# Starts the program under Xvfb with SDL's dummy audio driver in a folder
# that holds a "UserMusic" folder (a short WAV, a text file and a folder),
# and checks the audio manager's log lines; then closes the window.
set -euo pipefail
binary=$(readlink -f "$1")
work=$2
here=$(dirname "$(readlink -f "$0")")

rm -rf "$work"
mkdir -p "$work/data/UserMusic/old"
data="$work/data"

source "$here/e2e_common.sh"
e2e_make_data "$data" 'rgb(0,0,0)' 'rgb(200,200,200)'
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
exec "$here/../common/run-in-xvfb" --wm bash -c '
set -euo pipefail
binary=$1; work=$2; data=$work/data; log=$data/log.txt
e2e_name=e2e-audio
source "$3/e2e_common.sh"
cd "$data"
e2e_start "$binary"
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
e2e_close "$window"
e2e_check_tsan
echo "e2e-audio: ok"
' e2e-audio "$binary" "$work" "$here"
