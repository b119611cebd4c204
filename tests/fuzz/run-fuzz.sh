#!/bin/sh
# Builds the fuzz targets with clang-14 (libFuzzer, ASan, UBSan) in a build
# tree of their own and runs every target it finds for a while (default 60
# seconds each).
# Usage: tests/fuzz/run-fuzz.sh [seconds] [build folder] [target ...]
# FUZZ_JOBS sets the parallel build jobs (default 3).
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TIME=${1:-60}
BUILD=${2:-$ROOT/../build-fuzz}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift

cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$BUILD" --target fuzz_all -j"${FUZZ_JOBS:-3}"

rm -rf "$BUILD/seeds"
"$BUILD/fuzz_seeds" "$BUILD/seeds"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Every target the build made (one per fuzz_*.cpp), unless named.
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(cd "$BUILD" && for f in fuzz_*; do
    if [ -f "$f" ] && [ -x "$f" ] && [ "$f" != fuzz_seeds ]; then echo "$f"; fi
  done)
fi
[ -n "$targets" ] || { echo "no fuzz targets in $BUILD"; exit 1; }

status=0
for target in $targets; do
  if [ ! -x "$BUILD/$target" ]; then
    echo "$target: not built"
    status=1
    continue
  fi
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus" "$BUILD/seeds/$target" "$BUILD/crashes/$target"
  echo "== $target (${TIME}s)"
  # A target may bring words of its format in fuzz_<name>.dict.
  dict=
  [ -f "$ROOT/tests/fuzz/$target.dict" ] && dict="-dict=$ROOT/tests/fuzz/$target.dict"
  if ! "$BUILD/$target" -max_total_time="$TIME" -max_len=65536 -timeout=10 -rss_limit_mb=2048 $dict \
      -artifact_prefix="$BUILD/crashes/$target/" -print_final_stats=1 \
      "$corpus" "$BUILD/seeds/$target" 2>"$BUILD/$target.log"; then
    echo "$target FAILED, see $BUILD/$target.log and $BUILD/crashes/$target/"
    tail -40 "$BUILD/$target.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|cov:" "$BUILD/$target.log" | tail -2 || true
done
exit $status
