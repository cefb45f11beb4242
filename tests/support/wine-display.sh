#!/bin/sh
# Runs a Windows program under wine on an X display: under wine, windows and
# Direct2D (which draws through OpenGL) need one. The Windows window and
# drawing tests have it as their CROSSCOMPILING_EMULATOR.
#   wine-display.sh PROGRAM.exe [ARGS...]
# With DISPLAY set (the Windows stage sets it to an X server of its own, which
# every program of the stage's wine server shares, as they share the wine
# server's one desktop), the program runs there. Without it, the program gets
# an Xvfb of its own (on a display number the server picks itself), which
# stops with it. TARVIK_WINE names the wine program (default: wine).
set -u
wine=${TARVIK_WINE:-wine}
if [ -n "${DISPLAY:-}" ]; then
  exec "$wine" "$@"
fi
. "$(dirname "$0")/xvfb.sh"
start_xvfb 2400x1440x24 || exit 1
DISPLAY=$xvfb_display "$wine" "$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
