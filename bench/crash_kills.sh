#!/usr/bin/env bash
# Kills the real runner with SIGKILL at random moments, many more times than the ctest run does,
# and checks every file left behind after each kill (the crash_test of tests/e2e).
#
#   bench/crash_kills.sh [kills] [build folder]
#
# kills: 1000 unless given; build folder: build unless given (or BUILD_DIR). CRASH_SERVERS sets the
# number of parallel Xvfb servers (default: the number of cores, at most 12), CRASH_SEED the seed.
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-1000}"
build="${2:-${BUILD_DIR:-build}}"
cores="$(nproc)"
servers="${CRASH_SERVERS:-$(( cores < 12 ? cores : 12 ))}"

cmake --build "$build" --target crash_test tavrin-experiment
start=$(date +%s)
TAVRIN_CRASH_KILLS="$kills" TAVRIN_CRASH_SERVERS="$servers" TAVRIN_CRASH_SEED="${CRASH_SEED:-$start}" \
  "$build/tests/e2e/crash_test"
echo "crash_kills: $kills kills asked on $servers servers, $(( $(date +%s) - start )) s"
