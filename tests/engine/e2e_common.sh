# shellcheck shell=bash
# Shell pieces shared by the end-to-end runs; sourced, not run.
#
# Before the X session: e2e_make_data. The session is tests/common/run-in-xvfb
# --wm (a screen of its own with openbox). Inside it the caller sets e2e_name,
# work, data and log, then uses e2e_start (which sets pid),
# e2e_close and e2e_check_tsan; fail reports and ends the run.

# e2e_make_data <data folder> <background colour> <bar colour>
# The game.ini of a test run (joystick off, the log written at once) and the
# loading screen's two pictures in plain colours with their declarations.
e2e_make_data() {
    cat > "$1/game.ini" <<'INI'
[init]
usejoystick=false
[log]
Work=true
ImmedWrite=true
INI
    convert -size 1024x768 xc:"$2" "$1/intro_image.png"
    convert -size 526x142 xc:"$3" "$1/intro_bar.png"
    cat > "$1/pre_start" <<'DECL'
// The loading screen's pictures.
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
}

# Reports the failure with the log and the program's stderr, ends the
# program if it still runs, and exits 1.
fail() {
    echo "$e2e_name: FAIL: $*" >&2
    [ -f "$log" ] && { echo "--- log.txt" >&2; cat "$log" >&2; }
    [ -f "$work/stderr.txt" ] && { echo "--- stderr" >&2; tail -50 "$work/stderr.txt" >&2; }
    [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null || true
    exit 1
}

# Whether the text $1 shows in log.txt within $2 seconds; fails only when the
# program ends meanwhile. Needs log and pid.
log_within() {
    for _ in $(seq 1 $(($2 * 10))); do
        grep -qF -- "$1" "$log" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds for the text $1 in log.txt, or fails.
wait_log() {
    log_within "$1" "$2" || fail "no \"$1\" in log.txt within $2 s"
}

# The pixel at (x, y) of a screenshot as "r,g,b".
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# SDL unloads the GL libraries when its window closes; a leak the driver
# keeps would then be reported from an unknown module, which the leak
# suppressions (by library name) cannot match. Preloading keeps them loaded.
e2e_gl_libs="libEGL.so.1:libGL.so.1:libEGL_mesa.so.0:libGLX_mesa.so.0:libglapi.so.0"
e2e_gl_libs="$e2e_gl_libs:/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"
# The program's per-user data (the save file) goes into the run's folder,
# never into the home folder of whoever runs the tests.
e2e_run_env=(env LD_PRELOAD="$e2e_gl_libs" ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
             XDG_DATA_HOME="$work/user-data")

# e2e_start <binary>: starts the program in the background in the current
# folder, its output in $work/stdout.txt and stderr.txt; sets pid.
e2e_start() {
    "${e2e_run_env[@]}" "$1" >"$work/stdout.txt" 2>"$work/stderr.txt" &
    pid=$!
}

# e2e_close <window>: closes the window with the window manager's Alt+F4 and
# checks that the program then ends with 0. The key goes to the focused
# window, so it is tried again while a slow (sanitizer) build has not taken
# the focus yet.
e2e_close() {
    for _ in 1 2 3 4 5; do
        xdotool windowactivate --sync "$1" 2>/dev/null || true
        sleep 0.5
        xdotool key alt+F4
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null || break
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end after the window was closed"
    local code
    set +e
    wait "$pid"
    code=$?
    set -e
    [ "$code" -eq 0 ] || fail "the program ended with $code"
}

e2e_check_tsan() {
    if grep -q "WARNING: ThreadSanitizer" "$work/stderr.txt"; then
        fail "ThreadSanitizer reported"
    fi
}
