#!/usr/bin/env bash
# Ardour stage: the Release bundle in Ardour 7.3, the Linux DAW our users have.
# Program changes with the plug-in's editor never opened, headless (one factory
# preset, two back to back, a factory preset then a user preset) and from the
# preset menu of Ardour's GUI on Xvfb: Ardour must never hang and must read the
# preset's values back (tests/ardour/presets.sh). Any failure fails the stage.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}

./scripts/bootstrap.sh --ardour
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --parallel "$jobs" --target Tarvik_VST >/dev/null
tests/ardour/presets.sh "$BUILD_DIR/Tarvik_VST.vst3" all
