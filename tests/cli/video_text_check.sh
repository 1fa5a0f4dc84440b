#!/bin/sh
# video_text_check.sh IRONBARS DIR: --video shows the text screens legibly.
# Its first frame is the start text, handed over at the mode set to 13h; its
# last frames hold the exit text at the DOS prompt for --exit-hold. Each is
# read back with tesseract, the frame doubled and turned dark on light
# first, as its models read best.
set -e
ironbars=$1 dir=$2
for tool in ffmpeg ffprobe tesseract convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
rm -rf "$dir" && mkdir -p "$dir"
"$ironbars" --video "$dir/out.mp4" --video-size 640x480 --esc-at 0.5 --exit-hold 2 >/dev/null 2>&1
# read PNG: the frame's text as tesseract reads it.
read_text() {
  convert "$1" -resize 200% -colorspace gray -negate "$1.big.png"
  tesseract "$1.big.png" - 2>/dev/null
}
ffmpeg -v error -i "$dir/out.mp4" -vf 'select=eq(n\,0)' -frames:v 1 "$dir/first.png"
ffmpeg -v error -sseof -0.2 -i "$dir/out.mp4" -update 1 "$dir/last.png"
first=$(read_text "$dir/first.png")
echo "$first" | grep -q 'Run for your life' || { echo "first frame reads: $first"; exit 1; }
last=$(read_text "$dir/last.png")
for credit in 'Code: the Ironbars project' 'Graphics: the Ironbars project' 'Music: the Ironbars project' \
  'Thanks for watching! The source is open'; do
  echo "$last" | grep -qF "$credit" || { echo "no '$credit' in the last frame, which reads:"; echo "$last"; exit 1; }
done
# The hold is in the video's length: the half second run, then two seconds.
length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$dir/out.mp4")
awk -v d="$length" 'BEGIN { exit !(d > 2.4 && d < 2.7) }' || { echo "duration $length"; exit 1; }

# last_packet FILE STREAM: the time of the stream's last packet.
last_packet() {
  ffprobe -v error -select_streams "$2" -show_entries packet=pts_time -of csv=p=0 "$1" | sort -g | tail -1
}
# A clip's hold passes the same window as its run: pictures and sound end
# together, whether --from cuts the run or --to the hold.
for clip in "--from 0.3" "--to 1.5" "--from 1 --to 2"; do
  # shellcheck disable=SC2086 # the clip's words
  "$ironbars" --video "$dir/clip.mkv" --video-size 320x240 --esc-at 0.5 --exit-hold 2 $clip >/dev/null 2>&1 ||
    { echo "$clip: the run failed"; exit 1; }
  v=$(last_packet "$dir/clip.mkv" v) a=$(last_packet "$dir/clip.mkv" a)
  awk -v v="$v" -v a="$a" 'BEGIN { d = v - a; exit !(d < 0.05 && d > -0.05) }' ||
    { echo "$clip: the pictures end at $v s, the sound at $a s"; exit 1; }
done
# A clip past the end of the run and its hold holds no picture: no video.
code=0
"$ironbars" --video "$dir/empty.mkv" --esc-at 0.5 --exit-hold 1 --from 30 >/dev/null 2>"$dir/empty.err" || code=$?
[ "$code" = 4 ] || { echo "an empty clip gave exit $code"; exit 1; }
grep -q 'no picture falls in the clip' "$dir/empty.err" || { cat "$dir/empty.err"; exit 1; }
[ ! -e "$dir/empty.mkv" ] || { echo "an empty clip left a file"; exit 1; }
rm -rf "$dir"
