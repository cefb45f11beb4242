#!/usr/bin/env bash
# What an open editor costs while audio plays, on Linux and on Windows side by
# side on this machine: bench/editor-cost opens the shipped editor in a host's
# window (X11, and a Win32 window under wine), swings its meters for SECONDS
# (default 10) and prints the CPU time per second it is open and the pixels
# each paint pass paints. The programs run on an Xvfb of the script's, the
# Windows one with a wine server set up as the Windows stage sets it up
# (wine's Direct3D command thread off), and once more with wine's defaults.
# Run after ./scripts/build.sh and ./scripts/build.sh --windows.
#   ./scripts/bench-editor.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
BUILD_DIR=${BUILD_DIR:-build}
WIN_DIR=${WIN_DIR:-build-win}
jobs=${JOBS:-$(nproc)}
for dir in "$BUILD_DIR" "$WIN_DIR"; do
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "bench-editor.sh: no build tree $dir/ (run ./scripts/build.sh and ./scripts/build.sh --windows)" >&2
    exit 1
  fi
done
cmake --build "$BUILD_DIR" --parallel "$jobs" --target tarvik_editor_cost >/dev/null
cmake --build "$WIN_DIR" --parallel "$jobs" --target tarvik_editor_cost >/dev/null

. tests/support/xvfb.sh
start_xvfb 1280x1024x24
export DISPLAY=$xvfb_display
export WINEPREFIX=${WINEPREFIX:-$PWD/$WIN_DIR/wineprefix}
export WINEDEBUG=-all WINEARCH=win64
trap 'wineserver -k >/dev/null 2>&1 || true; kill "$xvfb_pid" 2>/dev/null || true' EXIT

echo "Linux (X11 window, cairo):"
"$BUILD_DIR/bench/editor-cost/tarvik_editor_cost" "$seconds"

mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
wineserver -p
wineboot -i >/dev/null 2>&1
for csmt in 0 1; do
  wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d "$csmt" /f >/dev/null 2>&1
  if [ "$csmt" = 0 ]; then
    echo "Windows under wine (Win32 window, Direct2D), wine's Direct3D command thread off:"
  else
    echo "Windows under wine, wine's defaults (its Direct3D command thread spins a core):"
  fi
  tests/support/wine-display.sh "$WIN_DIR/bench/editor-cost/tarvik_editor_cost.exe" "$seconds" </dev/null 2>/dev/null |
    tr -d '\r' | grep '^open'
done
wine reg add 'HKCU\Software\Wine\Direct3D' /v csmt /t REG_DWORD /d 0 /f >/dev/null 2>&1
