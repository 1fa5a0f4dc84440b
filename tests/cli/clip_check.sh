#!/bin/sh
# clip_check.sh IRONBARS DIR: --from and --to give each recorder its part of
# the run. The program ends at about 78.5 s of machine time, which is where
# the WAV and the frames end; the video goes on through its exit hold. An
# output that gets nothing of the run is refused with a line of its own and
# exit 4 and leaves nothing: no file, no directory the run made, and a
# directory that was there as it was, an earlier run's frames too. The other
# outputs of the run are written as ever, and a clip with a little of the
# run is a recording like any other.
ironbars=$(realpath "$1") dir=$2
. "$(dirname "$0")/outputs_lib.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1

# refusal OPTION: the line an output that got nothing says.
refusal() {
  case $1 in
    wav) what=sound ;;
    *) what=picture ;;
  esac
  echo "ironbars: --$1: no $what falls in the clip (--from is past the end of the run); nothing written"
}

# STATUS, the outputs refused (in the order they are told), what is left
# beside the directory `was` (made before each case, holding an earlier
# run's frames and a file of the user's), and the options. A run cut short
# by a failed output refuses nothing: its own failure says why it ended.
while read -r status refused left options; do
  [ -n "$status" ] || continue
  rm -rf ./* ./.[!.]* && mkdir was && echo old >was/frame-000001.png && echo old >was/frame-999999.png &&
    echo mine >was/notes.txt || exit 1
  code=0
  # shellcheck disable=SC2086 # the case's options
  "$ironbars" $options >out 2>err || code=$?
  name="$options"
  [ "$code" -eq "$status" ] || fail "$name: exit $code, not $status: $(cat err)"
  expected=
  for option in $(echo "$refused" | tr , ' '); do
    [ "$option" = - ] || expected="$expected$(refusal "$option")
"
  done
  [ "$(grep 'falls in the clip' err)" = "$(printf %s "$expected")" ] || fail "$name: said $(cat err)"
  found=$(ls -A | grep -v -e '^err$' -e '^out$' -e '^was$' | tr '\n' , | sed 's/,$//')
  [ "$found" = "$(echo "$left" | tr -d -)" ] || fail "$name: left '$found', not '$left'"
  no_temporaries . was || fail "$name: a temporary"
  for output in $(echo "$left" | tr , ' '); do
    case $output in
      a.wav) wav_ok a.wav && [ "$(wc -c <a.wav)" -gt 44 ] || fail "$name: a.wav" ;;
      new) frames_ok new || fail "$name: new" ;;
      v.mkv) if command -v ffprobe >/dev/null 2>&1; then video_ok v.mkv || fail "$name: v.mkv"; fi ;;
    esac
  done
  # The frame directory that was there: replaced by a run that writes frames
  # into it, else as it was.
  if [ "$status" -eq 0 ] && echo "$options" | grep -q -e '--frames was'; then
    [ "$(head -c 4 was/frame-000001.png | tail -c 3)" = PNG ] && [ ! -e was/frame-999999.png ] &&
      frames_ok was || fail "$name: was holds $(ls was | head -3)"
  else
    [ "$(cat was/frame-000001.png was/frame-999999.png 2>/dev/null)" = "old
old" ] && [ "$(ls -A was | wc -l)" -eq 3 ] || fail "$name: was changed: $(ls -A was | head -5 | tr '\n' ' ')"
  fi
  [ "$(cat was/notes.txt)" = mine ] || fail "$name: the user's file changed"
done <<'EOF'
4 wav              -              --from 90 --wav a.wav
4 frames           -              --from 90 --frames new/deep
4 frames           -              --from 90 --frames was
4 video            -              --from 90 --video v.mkv --video-size 320x240
4 video,wav,frames -              --from 90 --to 95 --wav a.wav --frames new/deep --video v.mp4 --video-size 320x240
4 wav,frames       t.txt          --from 90 --wav a.wav --frames was --card-trace t.txt
4 wav,frames       v.mkv          --from 79 --wav a.wav --frames new --video v.mkv --video-size 320x240 --exit-hold 2
4 -                -              --from 90 --wav a.wav --frames new --card-trace /dev/full
4 -                -              --from 78 --to 79 --wav a.wav --frames was --card-trace /dev/full
0 -                a.wav,new,v.mkv --from 78 --wav a.wav --frames new --video v.mkv --video-size 320x240 --exit-hold 0
0 -                -              --from 78 --to 78.2 --frames was
EOF

# A stream cannot take back what it was sent: the WAV's header, and nothing
# after it.
code=0
"$ironbars" --from 90 --wav - >out 2>err || code=$?
[ "$code" -eq 4 ] && grep -qxF "$(refusal wav)" err || fail "--wav -: exit $code: $(cat err)"
[ "$(wc -c <out)" -eq 44 ] && [ "$(head -c 4 out)" = RIFF ] || fail "--wav -: wrote $(wc -c <out) bytes"

cd / && rm -rf "$dir"
[ "$failures" -eq 0 ] || exit 1
echo "every clip: its outputs written or refused, nothing left of those refused"
