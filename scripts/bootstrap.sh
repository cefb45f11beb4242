#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need.
# Idempotent: apt-get runs only when something is missing, through sudo unless
# run as root. Waits (APT_LOCK_WAIT seconds, default 900) for another package
# tool that holds the package locks.
#   --windows  also what the Windows cross build and its tests under wine need
#   --ardour   also Ardour 7.3 and what its GUI needs under Xvfb (the Ardour stage)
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

for arg in "$@"; do
  case "$arg" in
    # The Windows build: mingw-w64 (posix threads), GoogleTest's sources to
    # compile for it, and wine to run its tests.
    --windows) PACKAGES+=(g++-mingw-w64-x86-64-posix mingw-w64-tools googletest wine wine64) ;;
    # Ardour 7.3 (its headless session runner too), a window manager and xdotool
    # to drive its GUI on Xvfb.
    --ardour) PACKAGES+=(ardour openbox xdotool) ;;
    *) echo "bootstrap.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -gt 0 ] || exit 0

echo "bootstrap: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# On a desktop another package tool (unattended-upgrades, PackageKit, a second
# apt) often holds the package locks for a while. apt-get waits for the dpkg
# lock itself (DPkg::Lock::Timeout, saying "Waiting for cache lock"); the other
# locks (the package lists, the download cache) it does not wait for, so a run
# that fails on one of them is repeated here until the lock is free.
lock_wait=${APT_LOCK_WAIT:-900}
apt_get() {
  local deadline=$((SECONDS + lock_wait)) said=0 err status holder limit
  err=$(mktemp)
  while true; do
    status=0
    $SUDO apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$err" || status=$?
    if [ "$status" -ne 0 ] && grep -q 'Could not get lock' "$err" && [ "$SECONDS" -lt "$deadline" ]; then
      if [ "$said" -eq 0 ]; then
        holder=$(sed -n 's/.*It is held by \(.*\)/\1/p' "$err" | head -n 1)
        limit="$lock_wait s"
        [ "$lock_wait" -lt 120 ] || limit="$((lock_wait / 60)) min"
        echo "bootstrap: waiting for another package tool to finish${holder:+ ($holder)}; at most $limit"
        said=1
      fi
      sleep 5
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return "$status"
  done
}

apt_get -qq update
apt_get install -y --no-install-recommends "${missing[@]}"
