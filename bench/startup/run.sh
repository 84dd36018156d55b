#!/usr/bin/env bash
# Builds the program, its data folder and the start-up benchmark, and runs the
# benchmark on a virtual X display with a window manager, as the end-to-end
# runs start the program. Arguments go to bench_startup (the number of runs).
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF >/dev/null
cmake --build build/bench --target tessarine content bench_startup -j "${JOBS:-6}"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
exec tests/common/run-in-xvfb --wm build/bench/bench/startup/bench_startup \
    build/bench/engine/tessarine \
    build/bench/data "$@"
