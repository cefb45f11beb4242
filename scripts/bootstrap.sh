#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need.
# Idempotent: apt-get runs only when something is missing.
#   --windows  also what the Windows cross build and its tests under wine need
set -euo pipefail

PACKAGES=(
  cmake
  ninja-build
  pkg-config
  g++
  clang
  libclang-rt-14-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  juce-modules-source-data
  libcairo2-dev
  libexpat1-dev
  libx11-dev
  libxext-dev
  libxtst-dev
  libfreetype-dev
  libpng-dev
  libjpeg-dev
  zlib1g-dev
  fonts-dejavu-core
  xvfb
  xauth
)

# The Windows build: mingw-w64 (posix threads), GoogleTest's sources to
# compile for it, and wine to run its tests.
if [ "${1:-}" = "--windows" ]; then
  PACKAGES+=(
    g++-mingw-w64-x86-64-posix
    mingw-w64-tools
    googletest
    wine
    wine64
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
