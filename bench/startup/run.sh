#!/usr/bin/env bash
# Builds the program, its data folder and the start-up benchmark, and runs the
# benchmark on a virtual X display with a window manager, as the end-to-end
# runs start the program.
#   bench/startup/run.sh [-v] [-c cpus] [runs]
# The options and the number of runs go to bench_startup.
set -euo pipefail
cd "$(dirname "$0")/../.."
options=()
while [ $# -gt 0 ]; do
    case "$1" in
    -v) options+=("$1"); shift ;;
    -c) options+=("$1" "$2"); shift 2 ;;
    *) break ;;
    esac
done
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF >/dev/null
cmake --build build/bench --target tessarine content bench_startup -j "${JOBS:-6}"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
exec tests/common/run-in-xvfb --wm build/bench/bench/startup/bench_startup "${options[@]}" \
    build/bench/engine/tessarine build/bench/data "$@"
