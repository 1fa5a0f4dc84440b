#!/bin/sh
# streams_check.sh IRONBARS DIR: every single-stream output written to
# standard output ("-", /dev/stdout), a FIFO, a file standard output is
# redirected to, and /dev/null carries the same bytes as the regular file,
# and the special file stays what it was; /dev/full fails with its reason,
# for the outputs and for the text the program prints.
ironbars=$(realpath "$1") dir=$2
. "$(dirname "$0")/outputs_lib.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1

# OPTION | the rest of the command line
cases='--wav|--esc-at 1
--song-wav|--seconds 1
--export-mod|
--card-trace|--esc-at 1
--video|--video-size 320x240 --esc-at 0.5'

# same KIND REFERENCE STREAMED: the streamed bytes are the file's (a WAV's
# samples after its header, a video playable).
same() {
  case $1 in
    --wav | --song-wav) wav_ok "$3" && cmp -s "$2" "$3" -i 44 ;;
    --video) ! command -v ffprobe >/dev/null 2>&1 || video_ok "$3" ;;
    --card-trace) trace_ok "$3" && cmp -s "$2" "$3" ;;
    *) cmp -s "$2" "$3" ;;
  esac
}

while IFS='|' read -r option rest; do
  # shellcheck disable=SC2086 # the rest is words
  set -- $rest
  ext=out
  [ "$option" = --video ] && ext=mkv
  "$ironbars" "$option" "reference.$ext" "$@" >/dev/null 2>err || { fail "$option FILE: $(cat err)"; continue; }
  for target in - /dev/stdout fifo redirected /dev/null; do
    rm -f streamed fifo
    status=0
    case $target in
      fifo)
        mkfifo fifo
        cat fifo >streamed &
        reader=$!
        "$ironbars" "$option" fifo "$@" >/dev/null 2>err || status=$?
        # A run that never opened the FIFO leaves its reader waiting.
        [ "$status" -eq 0 ] || kill "$reader" 2>/dev/null
        wait "$reader"
        [ -p fifo ] || fail "$option fifo: the FIFO was replaced"
        ;;
      redirected) "$ironbars" "$option" - "$@" >streamed 2>err || status=$? ;;
      /dev/null) "$ironbars" "$option" /dev/null "$@" >/dev/null 2>err || status=$? ;;
      *) "$ironbars" "$option" "$target" "$@" 2>err | cat >streamed || status=$? ;;
    esac
    if grep -q 'for now' err; then
      echo "skipped $option $target until the video writer takes a sink: $(cat err)"
      continue
    fi
    [ "$status" -eq 0 ] || { fail "$option $target: exit $status: $(cat err)"; continue; }
    [ "$target" = /dev/null ] && continue
    same "$option" "reference.$ext" streamed || fail "$option $target: not the file's bytes"
    # Into a redirected file a WAV goes back to fill in its sizes.
    if [ "$target" = redirected ] && [ "$option" != --video ] && [ "$ext" = out ] && [ "$(head -c 4 streamed)" = RIFF ] &&
      [ "$(od -An -tu4 -j40 -N4 streamed | tr -d ' ')" -eq 4294967295 ]; then
      fail "$option -: a redirected file got a stream's header"
    fi
  done
  [ -c /dev/null ] || fail "/dev/null is no longer a device"
  # A device that refuses the bytes: one line with the real reason.
  if [ "$option" != --video ] || ! "$ironbars" --video /dev/full --esc-at 0.1 2>&1 | grep -q 'for now'; then
    status=0
    "$ironbars" "$option" /dev/full "$@" >/dev/null 2>err || status=$?
    [ "$status" -eq 4 ] || fail "$option /dev/full: exit $status"
    grep -qx "ironbars: cannot write /dev/full: No space left on device" err || fail "$option /dev/full said: $(cat err)"
    [ -c /dev/full ] || fail "/dev/full is no longer a device"
  fi
  no_temporaries . || fail "$option left a temporary"
done <<EOF
$cases
EOF

# The program's own text on standard output (--help, --version, the DOS
# screen of a run): a device that refuses it is an output error, one line
# with the reason once the run is over, and the run's files are complete;
# a reader that has gone (the end of a pipeline) and a closed standard
# output are no faults.
for text in --help --version "--offline --esc-at 0.5" "--wav w.wav --esc-at 0.5 --quiet"; do
  # shellcheck disable=SC2086 # the command line is words
  set -- $text
  rm -f w.wav
  status=0
  "$ironbars" "$@" >/dev/full 2>err || status=$?
  [ "$status" -eq 4 ] || fail "$text >/dev/full: exit $status, not 4"
  [ "$(cat err)" = "ironbars: cannot write standard output: No space left on device" ] ||
    fail "$text >/dev/full said: $(cat err)"
  [ "$1" != --wav ] || wav_ok w.wav || fail "$text >/dev/full: the WAV is not complete"
  for gone in no_reader closed; do
    status=0
    case $gone in
      no_reader) no_reader "$ironbars" "$@" 2>err || status=$? ;;
      closed) "$ironbars" "$@" >&- 2>err || status=$? ;;
    esac
    [ "$status" -eq 0 ] && [ ! -s err ] || fail "$text, standard output $gone: exit $status, said $(cat err)"
  done
done
[ "$failures" -eq 0 ] || exit 1
cd / && rm -rf "$dir"
