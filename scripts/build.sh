#!/usr/bin/env bash
# Installs what is missing, builds the Release tree in build/ and runs the main job.
#   ./scripts/build.sh            build (and render the demo once the plug-in exists)
#   ./scripts/build.sh --install  also copy the VST3 bundle into ~/.vst3/
#   ./scripts/build.sh --windows  cross-build the Windows modules into build-win/ instead
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
windows=0
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    --windows) windows=1 ;;
    -h|--help) sed -n '2,5p' "$0"; exit 0 ;;
    *) echo "build.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

if [ "$windows" -eq 1 ]; then
  if [ "$install" -eq 1 ]; then
    echo "build.sh: --install copies the Linux bundle; install the Windows one by hand (see README)" >&2
    exit 2
  fi
  ./scripts/bootstrap.sh --windows
  # The build-time tools run here: a native tree of them first, then the cross
  # build (mingw-w64) that runs them. WINDOWS_TESTS=1 builds the tests too.
  WIN_DIR=${WIN_DIR:-build-win}
  cmake -S . -B "$WIN_DIR/host-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TOOLS_ONLY=ON >/dev/null
  cmake --build "$WIN_DIR/host-tools" --parallel "${JOBS:-$(nproc)}"
  cmake -S . -B "$WIN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw64.cmake" \
    -DTARVIK_BUILD_TOOLS="$PWD/$WIN_DIR/host-tools/TarvikBuildTools.cmake" \
    -DTARVIK_BUILD_TESTS="$([ "${WINDOWS_TESTS:-0}" = 1 ] && echo ON || echo OFF)" >/dev/null
  cmake --build "$WIN_DIR" --parallel "${JOBS:-$(nproc)}"
  echo
  echo "Windows build tree: $WIN_DIR/"
  echo "  $WIN_DIR/Tarvik_VST.vst3/Contents/x86_64-win/Tarvik_VST.vst3"
  echo "  $WIN_DIR/Tarvik_AAX.aaxplugin/Contents/x64/Tarvik.aaxplugin"
  exit 0
fi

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
