#!/bin/sh
# video_failure_check.sh IRONBARS DIR: the video's own faults stay fixed.
#  - Memcheck finds nothing in a short --video run: FFmpeg's encoders read
#    our frames, which the sanitizers cannot follow into FFmpeg.
#  - An encoder that runs out of memory (address space limited with ulimit
#    -v, from before the run to part-way through it) ends the run with exit
#    status 4 and one line of ours, never a crash, and the WAV recorded
#    beside it is still whole.
# Neither runs under the sanitizers, which need the address space and
# cannot run under valgrind.
set -e
ironbars=$1 dir=$2
if grep -q __asan_init "$ironbars"; then echo "built with the sanitizers"; exit 77; fi
rm -rf "$dir" && mkdir -p "$dir"
# Debian 12's valgrind cannot read the DWARF 5 that clang writes.
if readelf -p .comment "$ironbars" 2>/dev/null | grep -q clang; then
  echo "built with clang, whose debug information valgrind cannot read: memcheck skipped"
elif command -v valgrind >/dev/null 2>&1; then
  # A short hold: the text screens' way into the video is checked too, in
  # a few frames rather than the default five seconds of them.
  valgrind -q --error-exitcode=99 "$ironbars" --video "$dir/v.mp4" --esc-at 0.1 --exit-hold 0.2 >/dev/null \
    2>"$dir/valgrind" || {
    cat "$dir/valgrind"; exit 1
  }
  echo "valgrind: clean"
else
  echo "valgrind is not installed: memcheck skipped"
fi
failures=0
for limit in 500000 600000 700000 800000 1000000; do
  rm -f "$dir/lim.mp4" "$dir/lim.wav"
  status=0
  (ulimit -v "$limit" && exec "$ironbars" --video "$dir/lim.mp4" --wav "$dir/lim.wav" --esc-at 1) >/dev/null \
    2>"$dir/err" || status=$?
  case "$status" in
    0) ;;
    4)
      failures=$((failures + 1))
      [ "$(grep -c '^ironbars: cannot' "$dir/err")" -eq 1 ] || { echo "at $limit KB:"; cat "$dir/err"; exit 1; }
      [ ! -e "$dir/lim.mp4" ] && [ ! -e "$dir/lim.mp4.part" ] || { echo "at $limit KB a video was left"; exit 1; }
      ;;
    *) echo "at $limit KB the run ended with status $status:"; cat "$dir/err"; exit 1 ;;
  esac
  if [ -e "$dir/lim.wav" ]; then
    # A WAV's RIFF length is its file's length less 8.
    riff=$(od -An -tu4 -j 4 -N 4 "$dir/lim.wav" | tr -d ' ')
    [ "$riff" -eq $(($(stat -c %s "$dir/lim.wav") - 8)) ] || { echo "at $limit KB the WAV is not whole"; exit 1; }
  fi
  echo "ulimit -v $limit: exit status $status"
done
[ "$failures" -gt 0 ] || { echo "no limit made the encoder fail"; exit 1; }
rm -rf "$dir"
