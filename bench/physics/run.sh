#!/usr/bin/env bash
# Builds and runs the physics benchmark with its Box2D comparison.
# Box2D 2.4 (Debian's libbox2d-dev) is installed here for the comparison only;
# the game never uses it.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! dpkg -s libbox2d-dev >/dev/null 2>&1; then
  apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libbox2d-dev >/dev/null
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARINE_TESTS=OFF >/dev/null
cmake --build build/bench --target bench_physics -j "${JOBS:-8}"
./build/bench/bench/physics/bench_physics "$@"
