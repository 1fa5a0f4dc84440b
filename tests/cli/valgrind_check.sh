#!/bin/sh
# valgrind_check.sh IRONBARS DIR: a short run with every writer, the video
# among them, under valgrind's memcheck, which sees our buffers as FFmpeg's
# libraries (not instrumented by AddressSanitizer) read them. Any invalid
# read or write, any use of an uninitialised value, fails it; leaks are
# LeakSanitizer's. Then every output is checked.
ironbars=$(realpath "$1") dir=$2
. "$(dirname "$0")/outputs_lib.sh"
command -v valgrind >/dev/null 2>&1 || { echo "valgrind is not installed"; exit 77; }
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
status=0
valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --num-callers=30 --quiet \
  "$ironbars" --video v.mkv --video-size 320x240 --wav w.wav --card-trace t.txt --frames f --esc-at 0.2 \
  >/dev/null 2>log || status=$?
if [ "$status" -ne 0 ]; then
  echo "exit status $status under memcheck:"
  cat log
  exit 1
fi
wav_ok w.wav && trace_ok t.txt && frames_ok f && { ! command -v ffprobe >/dev/null 2>&1 || video_ok v.mkv; } ||
  exit 1
cd / && rm -rf "$dir"
