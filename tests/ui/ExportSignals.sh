#!/usr/bin/env bash
# Ends the real program with SIGINT, SIGTERM or SIGHUP while it writes a WAV file, from the
# command line and from the window: the program dies by that signal, the unfinished new file is
# gone, and a file it was to replace keeps its old bytes.
set -u
program=$1
dir=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A thousand notes: seconds of rendering, time enough to be interrupted.
python3 -c "
strings = 'eBGDAE'
for s in strings:
    print(s + '|' + ''.join('-%d-' % (i % 10) if strings.index(s) == i % 6 else '---' for i in range(1000)) + '|')
" >"$dir/long.txt"

# waitfortemporary PID: waits until the new file beside the output exists while PID runs.
waitfortemporary() {
  for _ in $(seq 300); do
    ls -A "$dir" | grep -q '^\.strumlet-' && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# endedby SIGNAL PID WHAT: kills PID with SIGNAL once its new file exists, and checks the end.
endedby() {
  local signal=$1 pid=$2 what=$3
  if ! waitfortemporary "$pid"; then
    fail "$what: no new file appeared while it ran"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    return
  fi
  kill -"$signal" "$pid"
  wait "$pid"
  local code=$?
  [ "$code" = $((128 + $(kill -l "$signal"))) ] || fail "$what: exit code $code, not death by SIG$signal"
  local left
  left=$(ls -A "$dir" | grep '^\.strumlet-')
  [ -z "$left" ] || fail "$what left $left"
  rm -f "$dir"/.strumlet-*
}

# The command line, over an existing file. A background job of a script starts with SIGINT
# ignored; env gives it its default action back, as a terminal's foreground job has it.
(
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
  for signal in INT TERM HUP; do
    printf 'old bytes' >"$dir/out.wav"
    env --default-signal=INT "$program" --export "$dir/out.wav" "$dir/long.txt" >/dev/null 2>&1 &
    endedby "$signal" $! "SIG$signal during --export"
    [ "$(cat "$dir/out.wav")" = 'old bytes' ] || fail "SIG$signal during --export changed the old file"
  done
  exit "$failures"
) || failures=$((failures + $?))

# The window, in a real X server: File > Export > Audio (WAV)... to a new name, then SIGTERM.
numberfile="$dir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$numberfile" ] && break
  sleep 0.1
done
export DISPLAY=:$(head -1 "$numberfile") QT_QPA_PLATFORM=xcb
rm -f "$numberfile"
"$program" "$dir/long.txt" >/dev/null 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Strumlet' | head -1)
if [ -z "$window" ]; then
  fail "no window appeared"
  kill $pid 2>/dev/null
else
  sleep 1
  # The File menu's title, then its fourth item (Export) and that one's third (Audio).
  xdotool mousemove --window "$window" 20 10 click 1
  sleep 0.5
  xdotool key Down Down Down Down Right Down Down Return
  sleep 1.5
  xdotool type "$dir/window.wav"
  xdotool key Return
  endedby TERM $pid "SIGTERM during the window's WAV export"
  [ ! -e "$dir/window.wav" ] || fail "SIGTERM during the window's WAV export left window.wav"
fi

[ "$failures" = 0 ] && echo "PASS" || exit 1
