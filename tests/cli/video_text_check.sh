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
rm -rf "$dir"
