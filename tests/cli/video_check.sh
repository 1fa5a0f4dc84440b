#!/bin/sh
# video_check.sh IRONBARS DIR: --video writes a playable file with one video
# and one audio stream of the run's length, at the native rate or at 60.
set -e
ironbars=$1 dir=$2
command -v ffprobe >/dev/null 2>&1 || { echo "ffprobe is not installed"; exit 77; }
rm -rf "$dir" && mkdir -p "$dir"
# --exit-hold 0: the run's own length, without the exit text's hold.
"$ironbars" --video "$dir/native.mp4" --video-size 640x480 --esc-at 2.0 --exit-hold 0 >/dev/null 2>&1
"$ironbars" --video "$dir/sixty.mkv" --video-fps 60 --video-size 320x240 --esc-at 1.0 >/dev/null 2>&1
probe() { ffprobe -v error -show_entries stream=codec_type,r_frame_rate,width -of csv=p=0 "$1" | sort; }
native=$(probe "$dir/native.mp4")
echo "$native" | grep -q '^audio' || { echo "no audio stream: $native"; exit 1; }
echo "$native" | grep -q '^video,640,125875/1796$' || { echo "video stream: $native"; exit 1; }
sixty=$(probe "$dir/sixty.mkv")
echo "$sixty" | grep -q '^video,320,60/1$' || { echo "video stream: $sixty"; exit 1; }
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$dir/native.mp4")
awk -v d="$length" 'BEGIN { exit !(d > 1.9 && d < 2.3) }' || { echo "duration $length"; exit 1; }
[ ! -e "$dir/native.mp4.part" ]
# Ended by SIGTERM part-way, the run still leaves a playable file. The
# signal goes once the run has shown 1.5 s of pictures, which its frames
# tell (frame-000105.png is written whole, under a temporary name first).
"$ironbars" --video "$dir/cut.mp4" --video-size 320x240 --frames "$dir/cut-frames" >/dev/null 2>&1 &
pid=$!
polls=0
until [ -e "$dir/cut-frames/frame-000105.png" ]; do
  # A process that has ended is gone or a zombie until it is waited for.
  if [ ! -e "/proc/$pid/stat" ] || grep -q '^[0-9]* ([^)]*) Z' "/proc/$pid/stat"; then
    echo "the run ended before its 105th picture"; exit 1
  fi
  polls=$((polls + 1))
  if [ "$polls" -gt 1200 ]; then kill -KILL "$pid"; echo "no 105th picture within 120 s"; exit 1; fi
  sleep 0.1
done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 143 ] || { echo "exit status $status after SIGTERM"; exit 1; }
cut=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$dir/cut.mp4")
awk -v d="$cut" 'BEGIN { exit !(d > 0.5) }' || { echo "the cut video lasts $cut"; exit 1; }
# An unwritable place fails before the run, with one line.
if "$ironbars" --video /proc/ironbars.mp4 --esc-at 0.1 >/dev/null 2>"$dir/err"; then exit 1; fi
grep -q '^ironbars: cannot write /proc/ironbars.mp4' "$dir/err" || { cat "$dir/err"; exit 1; }
rm -rf "$dir"
