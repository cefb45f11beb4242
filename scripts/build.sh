#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and runs the demo.
#
# usage: ./scripts/build.sh [--install | --windows] [-h | --help]
#   --install    also copy the plug-in bundle into your own ~/.vst3/
#   --windows    cross-build the Windows modules into $WIN_DIR (default
#                build-win/) instead: the build-time tools for this machine
#                first ($WIN_DIR/host-tools/), then the modules with mingw-w64
#   -h, --help   this text
#
# Run it as yourself, not with sudo: it asks for sudo only when packages must
# be installed. Stages, in order:
#   packages   scripts/bootstrap.sh installs the Debian packages that are missing
#   build      the Release tree in $BUILD_DIR (default build/): Tarvik_VST.vst3,
#              the AAX module, tarvik-host, the tests and the benchmarks
#   demo       scripts/demo.sh renders the built-in signals through the plug-in
#              into $BUILD_DIR/demo/ and takes two screenshots of its editor
#   install    with --install: ~/.vst3/Tarvik_VST.vst3
# Environment: JOBS (jobs at once; default: every core), BUILD_DIR, WIN_DIR,
# WINDOWS_TESTS=1 (--windows builds the tests too).
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
windows=0
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    --windows) windows=1 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "build.sh: unknown option '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

# Under sudo, ~ is root's home and build/ would belong to root.
if [ "$install" -eq 1 ] && [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
  echo "build.sh: --install under sudo would put the plug-in into root's ~/.vst3, not $SUDO_USER's, and leave files owned by root; run ./scripts/build.sh --install as $SUDO_USER (it asks for sudo itself when it must install packages)" >&2
  exit 2
fi

if [ "$windows" -eq 1 ]; then
  if [ "$install" -eq 1 ]; then
    echo "build.sh: --install copies the Linux bundle; install the Windows one by hand (see README)" >&2
    exit 2
  fi
  ./scripts/bootstrap.sh --windows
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
