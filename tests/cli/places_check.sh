#!/bin/sh
# places_check.sh IRONBARS DIR: what happens to the place an output goes
# to while a run writes it: a second run on the same frame directory is
# turned away; a directory that vanishes and a full disk fail that output
# with the real reason, leave nothing of ours there, and the other outputs
# complete. The full disk is a small tmpfs, where this may mount one.
ironbars=$(realpath "$1") dir=$2 self=$(realpath "$0")
. "$(dirname "$0")/outputs_lib.sh"
if [ "${3:-}" = --full-disk ]; then
  # In a mount namespace of our own, with a 256 KiB file system at full/.
  cd "$dir" && mount -t tmpfs -o size=256k tmpfs full || exit 3
  echo old >full/w.wav
  # shellcheck disable=SC2016
  for output in '--wav full/w.wav --esc-at 5' '--frames full/f --esc-at 20' '--song-wav full/w.wav --seconds 5'; do
    status=0
    # shellcheck disable=SC2086 # the output is words
    "$ironbars" $output >/dev/null 2>err || status=$?
    [ "$status" -eq 4 ] || fail "$output on a full disk: exit $status"
    grep -q '^ironbars: cannot write full/.*: No space left on device$' err || fail "$output on a full disk: $(cat err)"
    [ "$(cat full/w.wav)" = old ] || fail "$output on a full disk: the old file was touched"
    no_temporaries full full/f || fail "$output on a full disk: a temporary stayed"
  done
  # The outputs elsewhere are whole (with room for the WAV's start).
  rm -rf full/f
  "$ironbars" --wav full/w.wav --card-trace t.txt --esc-at 5 >/dev/null 2>&1
  trace_ok t.txt || fail "the trace beside a full disk"
  exit "$([ "$failures" -eq 0 ] && echo 0 || echo 1)"
fi
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1

# The run in the background, held by its sound's reader as in
# signals_check.sh.
start_held() {
  rm -rf sound sound.wav
  mkfifo sound
  cat sound >sound.wav &
  reader=$!
  "$ironbars" --wav sound "$@" >/dev/null 2>err &
  run=$!
  wait_for "$run" bigger_than sound.wav 200000 || return 1
  kill -STOP "$reader"
  # Waiting in its write to the pipe, the run writes nothing else.
  wait_for "$run" grep -q pipe_write "/proc/$run/wchan"
}
finish() {
  kill -CONT "$reader"
  status=0
  wait "$run" || status=$?
  wait "$reader"
}

# One frame directory, one run at a time; the second removes nothing.
start_held --frames f || fail "the first run: $(cat err)"
before=$(ls f | wc -l)
status=0
"$ironbars" --frames f --esc-at 0.1 >/dev/null 2>err2 || status=$?
[ "$status" -eq 4 ] || fail "a second run on f: exit $status"
[ "$(cat err2)" = "ironbars: the frame directory f is in use by another run" ] || fail "a second run said $(cat err2)"
[ "$(ls f | wc -l)" -ge "$before" ] || fail "the second run removed frames"
finish
[ "$status" -eq 0 ] && frames_ok f && no_temporaries f || fail "the first run: exit $status"

# The directories of the trace and the frames vanish part-way.
mkdir d
start_held --card-trace d/t.txt --frames e || fail "vanish: $(cat err)"
rm -rf d e
finish
[ "$status" -eq 4 ] || fail "vanished: exit $status"
grep -qx 'ironbars: cannot write d/t.txt: No such file or directory' err || fail "vanished trace: $(cat err)"
grep -q '^ironbars: cannot write e/frame-[0-9]*\.png: No such file or directory$' err || fail "vanished frames: $(cat err)"
wav_ok sound.wav || fail "vanished: the sound beside them"

# A full disk, where a mount namespace can be had.
mkdir full
if unshare -rm true 2>/dev/null; then
  unshare -rm sh "$self" "$ironbars" "$dir" --full-disk
  case $? in
    0) ;;
    3) echo "skipped the full disk: no tmpfs can be mounted here" ;;
    *) fail "the full disk" ;;
  esac
else
  echo "skipped the full disk: no mount namespace here (unshare -rm)"
fi
[ "$failures" -eq 0 ] || exit 1
cd / && rm -rf "$dir"
