#!/usr/bin/env bash
# Everything CI checks: the Release tests, the same tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the extra stages in scripts/test-*.sh
# (thread sanitizer, fuzzing, ...). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/bootstrap.sh

jobs=${JOBS:-$(nproc)}
BUILD_DIR=${BUILD_DIR:-build}
ASAN_DIR=${ASAN_DIR:-build-asan}
export BUILD_DIR ASAN_DIR

# The X11 tests start their own Xvfb; here one that cannot is a failure, not a skip.
export TARVIK_REQUIRE_X11=1

status=0

echo "== Release build ($BUILD_DIR)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --parallel "$jobs"
echo "== Release tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" || status=1

echo "== Sanitizer build ($ASAN_DIR)"
san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$ASAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_SANITIZED=ON \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$ASAN_DIR" --parallel "$jobs"
echo "== Sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$ASAN_DIR" --output-on-failure -j "$jobs" || status=1

for stage in scripts/test-*.sh; do
  [ -e "$stage" ] || continue
  echo "== $(basename "$stage")"
  bash "$stage" || status=1
done

if [ "$status" -ne 0 ]; then
  echo "test.sh: FAILED"
else
  echo "test.sh: all stages passed"
fi
exit "$status"
