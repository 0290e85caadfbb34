#!/usr/bin/env bash
# Starts the real program in a real X server (Xvfb), waits for its window, checks that it shows,
# presses Exit, and checks that the program ended with exit code 0.
set -u
program=$1
# Xvfb picks a free display number itself and writes it to the file.
numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -f "$numberfile"' EXIT
for _ in $(seq 100); do
  [ -s "$numberfile" ] && break
  sleep 0.1
done
display=:$(head -1 "$numberfile")
if [ "$display" = ":" ]; then
  echo "FAIL: Xvfb did not start"
  exit 1
fi

export DISPLAY=$display QT_QPA_PLATFORM=xcb
"$program" >"${STRUMLET_LOG:-/dev/null}" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Strumlet 1.0$' | head -1)
if [ -z "$window" ]; then
  echo "FAIL: no window titled 'Strumlet 1.0' appeared"
  kill $pid 2>/dev/null
  exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window: ${WIDTH}x${HEIGHT}"
if [ "$WIDTH" -ne 811 ]; then
  echo "FAIL: window is $WIDTH wide, not 811"
  kill $pid 2>/dev/null
  exit 1
fi
# The Exit button sits at the bottom right of the client area, below the menu bar.
menu=$((HEIGHT - 497))
xdotool mousemove --window "$window" 765 $((460 + menu)) click 1
for _ in $(seq 100); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
  echo "FAIL: the program is still running after Exit"
  kill $pid
  exit 1
fi
wait $pid
code=$?
echo "exit code $code"
[ "$code" -eq 0 ] || { echo "FAIL: exit code $code"; exit 1; }
echo "1 passed, 0 failed"
