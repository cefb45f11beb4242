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
ready=$(mktemp) || exit 1
Xvfb -displayfd 3 -screen 0 2400x1440x24 -nolisten tcp 3>"$ready" 2>/dev/null &
xvfb=$!
i=0
while [ $i -lt 200 ] && [ ! -s "$ready" ] && kill -0 $xvfb 2>/dev/null; do
  sleep 0.05
  i=$((i + 1))
done
display=$(head -n 1 "$ready")
rm -f "$ready"
if [ -z "$display" ]; then
  echo "wine-display.sh: Xvfb did not start" >&2
  kill $xvfb 2>/dev/null
  exit 1
fi
DISPLAY=":$display" "$wine" "$@"
status=$?
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
exit $status
