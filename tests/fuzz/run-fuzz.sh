#!/bin/sh
# Builds the fuzz targets with clang-14 (libFuzzer, ASan, UBSan) in a build
# tree of their own and runs each for a while (default 60 seconds).
# Usage: tests/fuzz/run-fuzz.sh [seconds] [build folder]
set -eu

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TIME=${1:-60}
BUILD=${2:-$ROOT/../build-fuzz}

cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$BUILD" --target fuzz_all -j"$(nproc)"

"$BUILD/fuzz_seeds" "$BUILD/seeds"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
for target in fuzz_lh5 fuzz_blowfish fuzz_connection fuzz_dataconverter fuzz_zip fuzz_appserver fuzz_clipboard; do
  [ -x "$BUILD/$target" ] || continue
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus" "$BUILD/seeds/$target" "$BUILD/crashes/$target"
  echo "== $target (${TIME}s)"
  if ! "$BUILD/$target" -max_total_time="$TIME" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$BUILD/crashes/$target/" -print_final_stats=1 \
      "$corpus" "$BUILD/seeds/$target" 2>"$BUILD/$target.log"; then
    echo "$target FAILED, see $BUILD/$target.log and $BUILD/crashes/$target/"
    status=1
  fi
  grep -E "stat::number_of_executed_units|cov:" "$BUILD/$target.log" | tail -2 || true
done
exit $status
