#!/usr/bin/env bash
# Builds and runs the script run-time benchmark with its Lua comparison.
# Lua 5.4 is installed here for the comparison only; the game never uses it.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v lua5.4 >/dev/null; then
  apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends lua5.4 >/dev/null
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF >/dev/null
cmake --build build/bench --target bench_zrt -j "${JOBS:-8}"
./build/bench/bench/zrt/bench_zrt "$@"
