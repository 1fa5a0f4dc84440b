#!/bin/sh
# descriptors_check.sh IRONBARS DIR: with standard input, output or error
# closed, the outputs still get descriptors of their own: a WAV holds no
# text, its header matches its length, the run ends as usual.
ironbars=$(realpath "$1") dir=$2
. "$(dirname "$0")/outputs_lib.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1

for closed in 0 1 2 012; do
  rm -f w.wav t.txt
  status=0
  case $closed in
    0) "$ironbars" --offline --esc-at 1 --wav w.wav --card-trace t.txt <&- >/dev/null 2>&1 || status=$? ;;
    1) "$ironbars" --offline --esc-at 1 --wav w.wav --card-trace t.txt >&- 2>/dev/null || status=$? ;;
    2) "$ironbars" --offline --esc-at 1 --wav w.wav --card-trace t.txt 2>&- >/dev/null || status=$? ;;
    012) "$ironbars" --offline --esc-at 1 --wav w.wav --card-trace t.txt <&- >&- 2>&- || status=$? ;;
  esac
  [ "$status" -eq 0 ] || fail "descriptor $closed closed: exit $status"
  wav_ok w.wav || fail "descriptor $closed closed: w.wav"
  trace_ok t.txt || fail "descriptor $closed closed: t.txt"
  ! grep -q "Thanks for watching" w.wav t.txt || fail "descriptor $closed closed: the DOS text went into a file"
done
# With standard output closed, "-" cannot be written: an output error with
# its reason, never a success that wrote nothing.
status=0
"$ironbars" --song-wav - --seconds 1 >&- 2>err || status=$?
[ "$status" -eq 4 ] || fail "--song-wav - with standard output closed: exit $status, not 4"
grep -qx "ironbars: cannot write standard output: Bad file descriptor" err ||
  fail "--song-wav - with standard output closed said: $(cat err)"
[ "$failures" -eq 0 ] || exit 1
cd / && rm -rf "$dir"
