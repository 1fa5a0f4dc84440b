#!/bin/sh
# progress_check.sh IRONBARS DIR: long work shows a self-updating progress
# line on standard error when that is a terminal (here script(1)'s), and
# nothing with --quiet, when standard error is a file, or when an output
# writes into that terminal itself.
ironbars=$(realpath "$1") dir=$2
. "$(dirname "$0")/outputs_lib.sh"
command -v script >/dev/null 2>&1 || { echo "script(1) is not installed"; exit 77; }
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1

# on_terminal COMMAND: its standard output and error on a terminal, saved.
on_terminal() { script -qec "$1" /dev/null >shown 2>&1; }
line='ironbars: *[0-9]*% [0-9.]* s of [0-9.]* s, [0-9.]*x real time, [0-9]* s left'

# Each long enough to outlast the line's first redraw on a fast machine and
# in a Release build: a video (an encoder is slow) and an hour of the song;
# a sanitizer's build is slow enough with shorter ones.
works1="--video v.mp4 --esc-at 10" works2="--song-wav s.wav --seconds 3600"
if [ "${IRONBARS_PROGRESS_WORKS:-}" = short ]; then
  works1="--offline --esc-at 40" works2="--song-wav s.wav --seconds 300"
fi
for work in "$works1" "$works2"; do
  on_terminal "'$ironbars' $work >/dev/null" || fail "$work: exit $?"
  grep -q "$line" shown || fail "$work: no progress line on a terminal: $(head -c 300 shown)"
  tr '\r' '\n' <shown | grep -q "^$line" || fail "$work: the line does not start afresh"
  on_terminal "'$ironbars' $work --quiet >/dev/null" || fail "$work --quiet: exit $?"
  ! grep -q "real time" shown || fail "$work --quiet showed progress"
  "$ironbars" $work >/dev/null 2>err || fail "$work: exit $?"
  ! grep -q "real time" err || fail "$work showed progress into a file"
done
on_terminal "'$ironbars' --card-trace - --esc-at 30" || fail "--card-trace - on the terminal: exit $?"
! grep -q "real time" shown || fail "progress over an output on the terminal"
[ "$failures" -eq 0 ] || exit 1
cd / && rm -rf "$dir"
