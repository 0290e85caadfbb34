#!/usr/bin/env bash
# Runs the real program's command line with no display at all: conversions, help and version
# give exit code 0; every failure gives 1 and one line on standard error, and writes nothing.
set -u
program=$1
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

# expect CODE STDERR-LINE ARGS...: the exit code and the whole of standard error ("" for none).
expect() {
  local code=$1 message=$2
  shift 2
  "$program" "$@" >"$dir/out" 2>"$dir/err"
  local got=$?
  local err
  err=$(cat "$dir/err")
  if [ "$got" != "$code" ] || [ "$err" != "$message" ] || [ "$(wc -l <"$dir/err")" -gt 1 ]; then
    echo "FAIL: strumlet $*: exit $got (expected $code), stderr '$err' (expected '$message')"
    failures=$((failures + 1))
  fi
}

printf 'e|-0---|\nB|---1-|\nG|-----|\nD|-----|\nA|-----|\nE|-----|\n' >"$dir/riff.txt"
printf '|16-3:8-0:||24-2:|||' >"$dir/riff.slt"
printf '|16-x:|||||' >"$dir/bad.slt"
mkdir "$dir/sub"

expect 0 "" --version
grep -qx 'Strumlet 1.0' "$dir/out" || { echo "FAIL: --version printed '$(cat "$dir/out")'"; failures=$((failures + 1)); }
expect 0 "" --help
grep -q -- '--export OUT IN' "$dir/out" || { echo "FAIL: --help lacks the usage"; failures=$((failures + 1)); }

for out in song.mid song.wav song.txt song.slt; do
  expect 0 "" --export "$dir/$out" "$dir/riff.slt"
  [ -s "$dir/$out" ] || { echo "FAIL: $out not written"; failures=$((failures + 1)); }
done
# The song file goes through unchanged; tab text read plainly gives its song.
cmp -s "$dir/song.slt" "$dir/riff.slt" || { echo "FAIL: .slt to .slt changed the song"; failures=$((failures + 1)); }
expect 0 "" --export "$dir/tab.slt" "$dir/riff.txt" --speed 50
[ "$(cat "$dir/tab.slt")" = '|24-0:|40-1:||||' ] || { echo "FAIL: tab text read as '$(cat "$dir/tab.slt")'"; failures=$((failures + 1)); }
# Smart reading takes no time for the names and the opening bar: the first dash is position 8,
# where the opening bar line stands. --no-rhythm keeps a column each.
expect 0 "" --export "$dir/smart.slt" "$dir/riff.txt" --smart --no-rhythm
[ "$(cat "$dir/smart.slt")" = $'|16-0:|32-1:||||\nStrumlet song 3\nbars 8 48' ] || { echo "FAIL: tab text read smartly as '$(cat "$dir/smart.slt")'"; failures=$((failures + 1)); }
# Tab text keeps the bar lines it was read with: this tab comes back as it was.
expect 0 "" --export "$dir/smart.txt" "$dir/riff.txt" --smart --no-rhythm
cmp -s "$dir/smart.txt" "$dir/riff.txt" || { echo "FAIL: tab text written back as '$(cat "$dir/smart.txt")'"; failures=$((failures + 1)); }
# Options come in any order, before and after the files, also in the --option=value form.
expect 0 "" --no-rhythm --smart --export "$dir/smart2.slt" "$dir/riff.txt"
cmp -s "$dir/smart2.slt" "$dir/smart.slt" || { echo "FAIL: --smart before --export read '$(cat "$dir/smart2.slt")'"; failures=$((failures + 1)); }
expect 0 "" --speed 50 "$dir/riff.txt" --export "$dir/tab2.slt"
cmp -s "$dir/tab2.slt" "$dir/tab.slt" || { echo "FAIL: the file before --export read '$(cat "$dir/tab2.slt")'"; failures=$((failures + 1)); }
expect 0 "" --export="$dir/smart3.slt" --speed=50 --smart "$dir/riff.txt" --no-rhythm
cmp -s "$dir/smart3.slt" "$dir/smart.slt" || { echo "FAIL: --export= read '$(cat "$dir/smart3.slt")'"; failures=$((failures + 1)); }
# With the rhythm, the bar lasts 4/4 and its two notes are half notes.
expect 0 "" --export "$dir/rhythm.slt" "$dir/riff.txt" --smart
[ "$(cat "$dir/rhythm.slt")" = $'|8-0:|72-1:||||\nStrumlet song 3\nbars 8 136' ] || { echo "FAIL: tab text read with the rhythm as '$(cat "$dir/rhythm.slt")'"; failures=$((failures + 1)); }
# After --, a name that starts with a dash is a file.
cp "$dir/riff.slt" "$dir/-riff.slt"
(cd "$dir" && expect 0 "" --export dash.slt -- -riff.slt)
cmp -s "$dir/dash.slt" "$dir/riff.slt" || { echo "FAIL: -- -riff.slt was not converted"; failures=$((failures + 1)); }
# Qt's own options belong to the window and are no error without one.
expect 0 "" -platform offscreen --version -reverse
head -c 4 "$dir/song.mid" | grep -q MThd || { echo "FAIL: song.mid is no MIDI file"; failures=$((failures + 1)); }
head -c 4 "$dir/song.wav" | grep -q RIFF || { echo "FAIL: song.wav is no WAV file"; failures=$((failures + 1)); }

expect 1 "strumlet: $dir/missing.txt: File not found" --export "$dir/x.mid" "$dir/missing.txt"
expect 1 "strumlet: $dir/bad.slt: 'x' is not a valid integer value" --export "$dir/x.mid" "$dir/bad.slt"
expect 1 "strumlet: Cannot tell the file type of '$dir/x.mp3': the name must end in .mid, .wav, .txt or .slt" \
  --export "$dir/x.mp3" "$dir/riff.slt"
expect 1 "strumlet: $dir/no/such/dir/x.mid: Invalid filename" --export "$dir/no/such/dir/x.mid" "$dir/riff.slt"
expect 1 "strumlet: Speed must be a whole percent from 10 to 1000" --export "$dir/x.mid" "$dir/riff.slt" --speed 5
expect 1 "strumlet: Speed must be a whole percent from 10 to 1000" --export "$dir/x.mid" "$dir/riff.slt" --speed fast
expect 1 "strumlet: --export needs the file to convert (see strumlet --help)" --export "$dir/x.mid"
expect 1 "strumlet: Unknown option --loud (see strumlet --help)" --export "$dir/x.mid" "$dir/riff.slt" --loud
expect 1 "strumlet: $dir/sub is a folder, not a file" --export "$dir/x.mid" "$dir/sub"
mkfifo "$dir/pipe.mid"
expect 1 "strumlet: $dir/pipe.mid is a pipe, not a regular file: nothing was written" --export "$dir/pipe.mid" "$dir/riff.slt"
[ -p "$dir/pipe.mid" ] || { echo "FAIL: the export replaced a pipe"; failures=$((failures + 1)); }
rm "$dir/pipe.mid"
# Command-line errors without a display: one line each, whatever comes first.
expect 1 "strumlet: --smart goes with --export (see strumlet --help)" --smart
expect 1 "strumlet: --speed goes with --export (see strumlet --help)" --speed 50 "$dir/riff.txt"
expect 1 "strumlet: --no-rhythm goes with --export (see strumlet --help)" --no-rhythm
expect 1 "strumlet: --no-rhythm goes with --smart (see strumlet --help)" --export "$dir/x.mid" "$dir/riff.txt" --no-rhythm
expect 1 "strumlet: Unknown option --loud (see strumlet --help)" --loud
expect 1 "strumlet: Unknown option -x (see strumlet --help)" -x "$dir/riff.txt"
expect 1 "strumlet: One file at a time (see strumlet --help)" "$dir/riff.txt" "$dir/riff.slt"
expect 1 "strumlet: --export given twice (see strumlet --help)" --export "$dir/x.mid" --export "$dir/x.mid" "$dir/riff.slt"
expect 1 "strumlet: --speed needs a value" --export "$dir/x.mid" "$dir/riff.slt" --speed
expect 1 "strumlet: --version takes nothing else" "$dir/riff.txt" --version
expect 1 "strumlet: --help takes nothing else" --smart --help
[ ! -e "$dir/x.mid" ] && [ ! -e "$dir/x.mp3" ] || { echo "FAIL: a failed conversion left a file"; failures=$((failures + 1)); }
# A failed conversion leaves an existing file as it was.
expect 1 "strumlet: $dir/bad.slt: 'x' is not a valid integer value" --export "$dir/song.slt" "$dir/bad.slt"
cmp -s "$dir/song.slt" "$dir/riff.slt" || { echo "FAIL: a failed conversion changed its output file"; failures=$((failures + 1)); }
# A tiny song with a bar line far out is too long for tab text: refused, nothing written.
printf '||||||\nStrumlet song 3\nbars 2147482623\n' >"$dir/far.slt"
expect 1 "strumlet: $dir/far.txt: The song is too long for a tab text file" --export "$dir/far.txt" "$dir/far.slt"
[ -z "$(ls "$dir" | grep -v -e '^song\.' -e '^riff\.' -e '^bad\.slt$' -e '^far\.slt$' -e '^tab2\?\.slt$' -e '^smart[23]\?\.slt$' -e '^smart\.txt$' -e '^rhythm\.slt$' -e '^-riff\.slt$' -e '^dash\.slt$' -e '^sub$' -e '^out$' -e '^err$')" ] ||
  { echo "FAIL: files left behind: $(ls "$dir")"; failures=$((failures + 1)); }

# A file that is no text, or a tab without a fret, converts to nothing.
printf 'e|-0-|\0\0' >"$dir/binary.txt"
printf 'no tab here\n' >"$dir/empty.txt"
expect 1 "strumlet: $dir/binary.txt is not a text file (at byte 6 it holds a NUL byte): nothing was loaded" --export "$dir/n.mid" "$dir/binary.txt"
expect 1 "strumlet: $dir/empty.txt: no frets found" --export "$dir/n.mid" "$dir/empty.txt"
[ ! -e "$dir/n.mid" ] || { echo "FAIL: a tab without frets was converted"; failures=$((failures + 1)); }
rm -f "$dir/binary.txt" "$dir/empty.txt"

# --soundfont names the SoundFont of the window and the exports; a file that is no SoundFont is
# refused, window or not, before anything is read or written. One with a SoundFont's header that
# FluidSynth cannot read makes the WAV export fail: the export uses it, not the system's.
printf 'RIFF\4\0\0\0sfbk' >"$dir/broken.sf2"
expect 1 "strumlet: $dir/riff.txt is not a SoundFont" --soundfont "$dir/riff.txt"
expect 1 "strumlet: $dir/riff.txt is not a SoundFont" --export "$dir/sf.wav" "$dir/riff.slt" --soundfont="$dir/riff.txt"
expect 1 "strumlet: Cannot read $dir/none.sf2" --soundfont "$dir/none.sf2" --export "$dir/sf.wav" "$dir/riff.slt"
# (The library FluidSynth tries such a file with last may log a line of its own before ours.)
"$program" --export "$dir/sf.wav" "$dir/riff.slt" --soundfont "$dir/broken.sf2" 2>"$dir/err"
[ $? = 1 ] && [ "$(tail -n 1 "$dir/err")" = "strumlet: $dir/sf.wav: No SoundFont could be loaded to render the audio" ] ||
  { echo "FAIL: a broken --soundfont gave '$(cat "$dir/err")'"; failures=$((failures + 1)); }
[ ! -e "$dir/sf.wav" ] || { echo "FAIL: an export with a bad SoundFont left a file"; failures=$((failures + 1)); }
expect 0 "" --export "$dir/sf.wav" "$dir/riff.slt" --soundfont /usr/share/sounds/sf2/TimGM6mb.sf2
cmp -s "$dir/sf.wav" "$dir/song.wav" || { echo "FAIL: the WAV export with TimGM6mb named differs from the system's"; failures=$((failures + 1)); }
rm -f "$dir/broken.sf2" "$dir/sf.wav"
# A counted staff is written out with --smart, read once with --no-repeats beside it; a Latin-1
# tab converts like any other.
printf 'Caf\351\ne|-0-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---| x3\n' >"$dir/count.txt"
expect 0 "" --export "$dir/count.slt" "$dir/count.txt" --smart --no-rhythm
[ "$(cat "$dir/count.slt")" = $'|16-0:40-0:64-0:|||||\nStrumlet song 3\nbars 8 32 56 80' ] || { echo "FAIL: a counted staff read as '$(cat "$dir/count.slt")'"; failures=$((failures + 1)); }
expect 0 "" --export "$dir/once.slt" "$dir/count.txt" --smart --no-repeats --no-rhythm
[ "$(cat "$dir/once.slt")" = $'|16-0:|||||\nStrumlet song 3\nbars 8 32' ] || { echo "FAIL: --no-repeats read '$(cat "$dir/once.slt")'"; failures=$((failures + 1)); }
expect 1 "strumlet: --no-repeats goes with --smart (see strumlet --help)" --export "$dir/n.slt" "$dir/count.txt" --no-repeats
expect 1 "strumlet: --no-repeats goes with --export (see strumlet --help)" --no-repeats
[ ! -e "$dir/n.slt" ] || { echo "FAIL: a refused --no-repeats wrote a file"; failures=$((failures + 1)); }
rm -f "$dir/count.txt" "$dir/count.slt" "$dir/once.slt"

# --tempo, --metronome and --count-in shape the MIDI file (read back in the core's tests): here a
# song at 90 in 4/4 (which a song file leaves unsaid) gets its tempo event and clicks on channel
# 10, the bar's first on its own key and louder; --tempo and --speed set the quarter note's microseconds.
printf '|16-3:8-0:||24-2:|||\nStrumlet song 4\ntempo 0=90\n' >"$dir/timed.slt"
hex() { od -An -tx1 -v "$1" | tr -d ' \n'; }
for run in "0a2c2b" "07a120 --tempo 120" "145855 --speed 50"; do
  set -- $run
  tempo=$1
  shift
  expect 0 "" --export "$dir/timed.mid" "$dir/timed.slt" --metronome --count-in "$@"
  case "$(hex "$dir/timed.mid")" in
    *ff5103"$tempo"*994c7f*994d5a*) ;;
    *) echo "FAIL: --metronome --count-in $* wrote $(hex "$dir/timed.mid")"; failures=$((failures + 1)) ;;
  esac
done
expect 1 "strumlet: Tempo must be a whole number of beats a minute from 10 to 999" --export "$dir/x.mid" "$dir/riff.slt" --tempo 5
expect 1 "strumlet: --metronome goes with --export (see strumlet --help)" --metronome "$dir/riff.txt"
grep -q -- '--count-in' <("$program" --help) || { echo "FAIL: --help lacks --count-in"; failures=$((failures + 1)); }
rm -f "$dir/timed.slt" "$dir/timed.mid"

[ "$failures" = 0 ] && echo "PASS" || exit 1
