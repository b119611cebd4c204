#!/bin/sh
# Installs what is missing, builds TraloCalculation and starts it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/setup.sh
sh scripts/build.sh --target TraloCalculation
exec ./build/mainwindow/TraloCalculation "$@"
