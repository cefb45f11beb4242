#!/usr/bin/env bash
# Windows stage: cross-builds the modules and the headless tests (kernel, DSP,
# the VST3 module through its exports, the AAX module through the stand-in
# host, the Windows modules' own checks) with mingw-w64, runs them with ctest
# under wine, and renders four signals through the Linux and the Windows VST3
# module with the defaults and every factory preset, which must be
# bit-identical. Any failure fails the stage.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
BUILD_DIR=${BUILD_DIR:-build}
WIN_DIR=${WIN_DIR:-build-win}
start=$(date +%s)

WINDOWS_TESTS=1 WIN_DIR="$WIN_DIR" JOBS="$jobs" ./scripts/build.sh --windows >/dev/null

# A prefix of the stage's own, and one wine server for all test programs
# (without it every program pays for a server's start).
export WINEPREFIX=${WINEPREFIX:-$PWD/$WIN_DIR/wineprefix}
export WINEDEBUG=-all WINEARCH=win64
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i >/dev/null 2>&1

status=0
echo "== Windows tests (under wine)"
ctest --test-dir "$WIN_DIR" --output-on-failure -j "$jobs" || status=1

echo "== Render comparison: Linux module vs Windows module"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --parallel "$jobs" --target vst3_module_render_driver >/dev/null
linux=$("$BUILD_DIR/tests/vst3/vst3_module_render_driver") || status=1
win=$(wine "$WIN_DIR/tests/vst3/vst3_module_render_driver.exe" | tr -d '\r') || status=1
if [ -n "$linux" ] && [ "$linux" = "$win" ]; then
  echo "$(echo "$linux" | wc -l) renders, all bit-identical"
else
  echo "renders differ (Linux < > Windows):"
  diff <(echo "$linux") <(echo "$win") || true
  status=1
fi

echo "test-windows.sh: $(( $(date +%s) - start )) s"
exit "$status"
