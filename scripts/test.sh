#!/usr/bin/env bash
# Everything CI checks; exits non-zero when any stage failed.
#
# usage: ./scripts/test.sh [-h | --help]
#
# Run it as yourself, not with sudo: it asks for sudo only when packages must
# be installed. Stages, in order (failed tests do not stop the later stages):
#   packages    scripts/bootstrap.sh installs the Debian packages that are missing
#   Release     the Release build in $BUILD_DIR (default build/) and all its tests
#               (CTest); the X11 tests start their own Xvfb
#   sanitizer   the same tests, but tarvik-host's, built in $ASAN_DIR (default
#               build-asan/) under AddressSanitizer and UndefinedBehaviorSanitizer
#   and each scripts/test-*.sh:
# Environment: JOBS (jobs at once; default: every core), BUILD_DIR, ASAN_DIR,
# and the stages' own (TSAN_DIR, FUZZ_DIR, FUZZ_SECONDS, WIN_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

for arg in "$@"; do
  case "$arg" in
    -h|--help)
      awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" | sed '/^  and each/,$d'
      echo "  and each scripts/test-*.sh:"
      for stage in scripts/test-*.sh; do
        [ -e "$stage" ] || continue
        # The first words of the stage's own comment ("Fuzzing stage: ...").
        printf '    %-16s %s\n' "$(basename "$stage")" "$(sed -n '2 { s/^# //; s/[:.].*//; p }' "$stage")"
      done
      awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" | sed -n '/^Environment/,$p'
      exit 0 ;;
    *) echo "test.sh: unknown option '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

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
