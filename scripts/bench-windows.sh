#!/usr/bin/env bash
# Processing cost per sample frame of the Windows VST3 module against the Linux
# one, side by side on this machine: both loaded through their exports by
# bench/module-cost (the Windows program under wine, where the module's own code
# runs natively), each figure the fastest of several repetitions. Prints both
# and the ratio Windows/Linux per setting. Run after ./scripts/build.sh and
# ./scripts/build.sh --windows; on a quiet machine the figures hold best.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
WIN_DIR=${WIN_DIR:-build-win}
jobs=${JOBS:-$(nproc)}
for dir in "$BUILD_DIR" "$WIN_DIR"; do
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "bench-windows.sh: no build tree $dir/ (run ./scripts/build.sh and ./scripts/build.sh --windows)" >&2
    exit 1
  fi
done
cmake --build "$BUILD_DIR" --parallel "$jobs" --target vst3_module_cost >/dev/null
cmake --build "$WIN_DIR" --parallel "$jobs" --target vst3_module_cost >/dev/null

export WINEPREFIX=${WINEPREFIX:-$PWD/$WIN_DIR/wineprefix}
export WINEDEBUG=-all WINEARCH=win64
linux=$("$BUILD_DIR/bench/module-cost/vst3_module_cost")
win=$(wine "$WIN_DIR/bench/module-cost/vst3_module_cost.exe" | tr -d '\r')
join <(echo "$linux" | awk '{print $1, $2}' | sort) <(echo "$win" | awk '{print $1, $2}' | sort) |
  awk 'BEGIN { printf "%-18s %12s %12s %8s\n", "setting", "Linux ns", "Windows ns", "ratio" }
       { printf "%-18s %12.2f %12.2f %8.2f\n", $1, $2, $3, $3 / $2 }'
