#!/bin/sh
# signals_check.sh IRONBARS DIR: Ctrl+C, SIGTERM and SIGHUP, sent once the
# run shows progress, end every mode with 128 + the signal and each output
# complete (a run's) or absent (an export's); a reader that goes away ends
# the run with 141 and the other outputs complete; a signal inherited as
# ignored stays ignored; a second signal ends a stuck run at once.
#
# A run is held where the signal is to find it by a FIFO among its outputs:
# the reader (cat) is stopped once some of the run's sound has come through,
# so the run cannot end before the signal arrives; then it reads on.
ironbars=$(realpath "$1") dir=$2
. "$(dirname "$0")/outputs_lib.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
video=
command -v ffprobe >/dev/null 2>&1 && video="--video v.mkv --video-size 320x240"

# A background job of a shell without job control starts with SIGINT
# ignored, as it should; $default gives it the default action back, as a
# terminal's Ctrl+C would find it.
default="env --default-signal=INT"

# start_held run|ignored OPTIONS...: the run in the background with its
# sound into the FIFO `sound`, read by cat into sound.wav and stopped there.
start_held() {
  rm -rf sound sound.wav f t.txt v.mkv
  mkfifo sound
  cat sound >sound.wav &
  reader=$!
  how=$1
  shift
  if [ "$how" = run ]; then
    $default "$ironbars" --wav sound "$@" >out 2>err &
  else
    "$ironbars" --wav sound "$@" >out 2>err &
  fi
  run=$!
  wait_for "$run" bigger_than sound.wav 200000 || return 1
  kill -STOP "$reader"
}
# finish: lets the reader read on; the run's status in $status.
finish() {
  kill -CONT "$reader"
  status=0
  wait "$run" || status=$?
  wait "$reader"
}
run_outputs_ok() {
  wav_ok sound.wav && trace_ok t.txt && frames_ok f && { [ -z "$video" ] || video_ok v.mkv; } && no_temporaries . f
}

# An offline run with every output, for each signal.
for signal in INT:130 TERM:143 HUP:129; do
  # shellcheck disable=SC2086 # $video is words
  start_held run --card-trace t.txt --frames f $video || { fail "$signal: $(cat err)"; continue; }
  kill "-${signal%:*}" "$run"
  finish
  [ "$status" -eq "${signal#*:}" ] || fail "SIG${signal%:*}: exit $status: $(cat err)"
  run_outputs_ok || fail "SIG${signal%:*}: an output is not complete"
  grep -q "Thanks for watching" out || fail "SIG${signal%:*}: not through the shutdown path"
done

# The reader of the sound goes away: 141, the other outputs complete.
# shellcheck disable=SC2086
start_held run --card-trace t.txt --frames f $video || fail "SIGPIPE: $(cat err)"
kill -KILL "$reader"
status=0
wait "$run" || status=$?
[ "$status" -eq 141 ] || fail "a reader gone: exit $status: $(cat err)"
[ ! -s err ] || grep -q "frames in" err || fail "a reader gone: said $(cat err)"
trace_ok t.txt && frames_ok f && no_temporaries . f || fail "a reader gone: an output is not complete"

# A reader gone before the run starts: 141 with nothing to say, whether the
# header meets it (the WAV's) or a later write (the video's, which FFmpeg
# holds back), the DOS text then on standard error.
for output in "--wav -" "--video - --video-format mkv"; do
  status=0
  # shellcheck disable=SC2086 # the options are words
  no_reader "$ironbars" $output --esc-at 1 2>err || status=$?
  [ "$status" -eq 141 ] || fail "$output to a reader gone: exit $status: $(cat err)"
  ! grep -q "^ironbars:" err || fail "$output to a reader gone: said $(cat err)"
done

# The same through a shell pipeline: standard output's reader goes away
# (the DOS text's), the files are whole and the run goes to its end.
status=$( ("$ironbars" --wav w.wav --card-trace t.txt --esc-at 2 2>/dev/null; echo $? >status) | head -c 10 >/dev/null
  cat status)
[ "$status" -eq 0 ] || fail "| head: exit $status"
wav_ok w.wav && trace_ok t.txt || fail "| head: an output is not complete"

# Inherited as ignored (this shell's background job), Ctrl+C stays
# ignored: the run goes to its end.
start_held ignored --card-trace t.txt || fail "ignored: $(cat err)"
kill -INT "$run"
finish
[ "$status" -eq 0 ] || fail "an ignored SIGINT: exit $status"
wav_ok sound.wav && [ "$(wc -c <sound.wav)" -gt 13000000 ] || fail "an ignored SIGINT cut the run short"

# Stuck on a reader that reads no more: a second signal ends it at once,
# and the files not yet complete are gone. Sent once the run waits in its
# write to the pipe, and the first signal has been taken.
blocked() { grep -q pipe_write "/proc/$run/wchan"; }
taken() { grep -q '^ShdPnd:[[:space:]]*0*$' "/proc/$run/status"; }
start_held run --card-trace t.txt || fail "stuck: $(cat err)"
wait_for "$run" blocked || fail "stuck: never waited in the write"
kill -TERM "$run"
wait_for "$run" taken || fail "stuck: the first signal was not taken"
kill -TERM "$run"
status=0
wait "$run" || status=$?
kill -KILL "$reader"
[ "$status" -eq 143 ] || fail "two signals: exit $status"
[ ! -e t.txt ] && no_temporaries . || fail "two signals: the trace's temporary stayed"

# Waiting for a FIFO's reader before the run: a signal removes what is ours.
rm -f sound
mkfifo sound
$default "$ironbars" --wav w2.wav --card-trace sound >/dev/null 2>err &
run=$!
wait_for "$run" sh -c 'ls -A | grep -q "^\.w2\.wav\.ironbars-"' || fail "open: $(cat err)"
kill -INT "$run"
status=0
wait "$run" || status=$?
[ "$status" -eq 130 ] && [ ! -e w2.wav ] && no_temporaries . || fail "while opening: exit $status"

# A frame directory the run made goes with it while it is still empty: cut
# short by a signal while the outputs are opened, or during the run before
# its first frame (--from far ahead), or by a failed output. One that was
# there before stays (one that holds frames too: the runs above). A WAV and
# a video that got nothing of such a run are left out as quietly: the run
# did not reach its clip, which is no refusal of it.
for held in opening running failing; do
  for place in new/deep was/deep; do
    rm -rf new was sound t.txt w.wav v.mkv
    mkdir was
    mkfifo sound
    case $held in
      opening)
        $default "$ironbars" --frames $place --card-trace sound >/dev/null 2>err &
        run=$!
        wait_for "$run" test -d $place || fail "$held $place: $(cat err)"
        kill -INT "$run" ;;
      running)
        cat sound >t.txt &
        reader=$!
        $default "$ironbars" --frames $place --from 86000 --wav w.wav $video --card-trace sound >/dev/null 2>err &
        run=$!
        wait_for "$run" bigger_than t.txt 100000 || fail "$held $place: $(cat err)"
        kill -STOP "$reader"
        kill -INT "$run"
        kill -CONT "$reader" ;;
      failing)
        "$ironbars" --frames $place --from 86000 --wav w.wav $video --card-trace /dev/full >/dev/null 2>err &
        run=$! ;;
    esac
    status=0
    wait "$run" || status=$?
    [ "$held" != running ] || wait "$reader"
    expected=130
    [ "$held" != failing ] || expected=4
    [ "$status" -eq "$expected" ] || fail "$held $place: exit $status, not $expected: $(cat err)"
    [ ! -e new ] || fail "$held $place: the directory the run made stayed"
    [ -d was ] && [ -z "$(ls -A was)" ] || fail "$held $place: the directory that was there changed"
    [ ! -e w.wav ] && [ ! -e v.mkv ] && no_temporaries . || fail "$held $place: a recording of nothing was left"
    ! grep -q 'falls in the clip' err || fail "$held $place: a run cut short refused its clip: $(cat err)"
  done
done
rm -rf was sound t.txt w.wav v.mkv

# The exports: an interrupted one leaves no file.
"$ironbars" --song-wav s.wav --seconds 3600 2>err &
run=$!
wait_for "$run" sh -c 'ls -A | grep "^\.s\.wav\.ironbars-" | grep -q . && [ "$(du -k .s.wav.ironbars-* | cut -f1)" -gt 1000 ]' ||
  fail "--song-wav: $(cat err)"
kill -TERM "$run"
status=0
wait "$run" || status=$?
[ "$status" -eq 143 ] && [ ! -e s.wav ] && no_temporaries . || fail "--song-wav: exit $status"
# The module into a FIFO that nobody empties: held at its first bytes.
rm -f module
mkfifo module
"$ironbars" --export-mod module 2>err &
run=$!
exec 3<>module
dd bs=1000 count=1 <&3 >/dev/null 2>&1 || fail "--export-mod: no bytes"
kill -HUP "$run"
status=0
wait "$run" || status=$?
exec 3<&-
[ "$status" -eq 129 ] && [ -p module ] || fail "--export-mod: exit $status"

[ "$failures" -eq 0 ] || exit 1
cd / && rm -rf "$dir"
