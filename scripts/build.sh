#!/usr/bin/env bash
# Installs what is missing, builds the Release tree and runs the demo.
#
# usage: ./scripts/build.sh [--install] [-h | --help]
#   --install    also copy the plug-in bundle into your own ~/.vst3/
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
# Environment: JOBS (jobs at once; default: every core), BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
for arg in "$@"; do
  case "$arg" in
    --install) install=1 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "build.sh: unknown option '$arg' (try --help)" >&2; exit 2 ;;
  esac
done

# Under sudo, ~ is root's home and build/ would belong to root.
if [ "$install" -eq 1 ] && [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
  echo "build.sh: --install under sudo would put the plug-in into root's ~/.vst3, not $SUDO_USER's, and leave files owned by root; run ./scripts/build.sh --install as $SUDO_USER (it asks for sudo itself when it must install packages)" >&2
  exit 2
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
