#!/bin/sh
# Installs what is missing, builds, and runs every test through CTest.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
sh scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
