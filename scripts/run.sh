#!/bin/sh
# Installs what is missing, builds both programs into build/bin (the main
# program starts Tralo Updates from its own folder) and starts TraloCalculation.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
sh scripts/build.sh --target TraloCalculation TraloUpdates
exec ./build/bin/TraloCalculation "$@"
