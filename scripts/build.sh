#!/usr/bin/env bash
# Installs what is missing, builds the Release tree in build/ and runs the main job.
#   ./scripts/build.sh            build (and render the demo once the plug-in exists)
#   ./scripts/build.sh --install  also copy the VST3 bundle into ~/.vst3/
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    -h|--help) sed -n '2,4p' "$0"; exit 0 ;;
    *) echo "build.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

./scripts/bootstrap.sh

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"

# The main job and the install step come from their own scripts once they exist.
if [ -x scripts/demo.sh ]; then
  BUILD_DIR="$BUILD_DIR" ./scripts/demo.sh
fi
if [ "$install" -eq 1 ]; then
  bundle=$(find "$BUILD_DIR" -maxdepth 4 -type d -name 'Tarvik_VST.vst3' | head -n 1)
  if [ -z "$bundle" ]; then
    echo "build.sh: no Tarvik_VST.vst3 bundle in $BUILD_DIR" >&2
    exit 1
  fi
  mkdir -p "$HOME/.vst3"
  rm -rf "$HOME/.vst3/Tarvik_VST.vst3"
  cp -r "$bundle" "$HOME/.vst3/"
  echo "Installed $HOME/.vst3/Tarvik_VST.vst3"
fi

echo
echo "Build tree: $BUILD_DIR/"
find "$BUILD_DIR" -maxdepth 4 \( -name '*.vst3' -o -name 'Tarvik_AAX*' -o -name 'tarvik-host' \) -print 2>/dev/null | sed 's/^/  /'
