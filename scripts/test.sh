#!/bin/sh
# Installs what is missing, builds, and runs every test through CTest, then
# runs each fuzz target for a few seconds on its seeds (they must keep
# building and must not fail on their own starting inputs).
# TRALO_FUZZ_SECONDS sets the seconds per target (0 leaves the fuzz pass out).
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
sh scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
FUZZ_SECONDS=${TRALO_FUZZ_SECONDS:-5}
if [ "$FUZZ_SECONDS" -gt 0 ] && command -v clang++-14 >/dev/null 2>&1; then
  FUZZ_JOBS=$(nproc) sh tests/fuzz/run-fuzz.sh "$FUZZ_SECONDS" "$PWD/build-fuzz"
fi
