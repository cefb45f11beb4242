#!/usr/bin/env bash
# Processing cost per sample frame of the Windows VST3 module against the Linux
# one, side by side on this machine: both loaded through their exports by
# bench/module-cost (the Windows program under wine, where the module's own code
# runs natively), each figure the fastest of several repetitions and rounds.
# Prints both and the ratio Windows/Linux per setting. Run after ./scripts/build.sh and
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
# One wine server for all runs, and wine's own services started before any
# program's output is read (they would hold it open).
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 || true
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i >/dev/null 2>&1
# The two programs take turns (ROUNDS times, default 3); each setting keeps its
# fastest figure, so a burst of other work on the machine counts less.
linux=""
win=""
for _ in $(seq "${ROUNDS:-3}"); do
  linux+=$("$BUILD_DIR/bench/module-cost/vst3_module_cost")$'\n'
  win+=$(wine "$WIN_DIR/bench/module-cost/vst3_module_cost.exe" </dev/null | tr -d '\r')$'\n'
done
fastest() { awk 'NF >= 2 { if (!($1 in best) || $2 < best[$1]) best[$1] = $2 } END { for (k in best) print k, best[k] }' | sort; }
join <(echo "$linux" | fastest) <(echo "$win" | fastest) |
  awk 'BEGIN { printf "%-18s %12s %12s %8s\n", "setting", "Linux ns", "Windows ns", "ratio" }
       { printf "%-18s %12.2f %12.2f %8.2f\n", $1, $2, $3, $3 / $2 }'
