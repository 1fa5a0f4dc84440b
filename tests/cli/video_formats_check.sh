#!/bin/sh
# video_formats_check.sh IRONBARS DIR: each container --video writes plays
# (every packet decodes, nothing said) with the codecs its extension names;
# the MP4's index comes before its media data; a name we cannot serve is
# refused before any work; --from and --to make a clip of the run.
set -e
ironbars=$1 dir=$2
command -v ffprobe >/dev/null 2>&1 || { echo "ffprobe is not installed"; exit 77; }
rm -rf "$dir" && mkdir -p "$dir"
codecs() { ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | tr '\n' ' '; }
plays() {  # plays FILE CODECS
  "$ironbars" --video "$1" --video-size 320x240 --esc-at 0.6 "$3" "$4" >/dev/null 2>"$dir/err" ||
    { cat "$dir/err"; exit 1; }
  found=$(codecs "$1")
  [ "$found" = "$2" ] || { echo "$1 holds $found, not $2"; exit 1; }
  ffmpeg -v error -i "$1" -f null - >"$dir/decode" 2>&1 || { echo "$1 does not decode"; cat "$dir/decode"; exit 1; }
  [ ! -s "$dir/decode" ] || { echo "decoding $1:"; cat "$dir/decode"; exit 1; }
  echo "$1: $found"
}
plays "$dir/v.mov" "h264 aac "
plays "$dir/v.mkv" "h264 aac "
plays "$dir/v.webm" "vp9 opus "
plays "$dir/v.gif" "gif "
plays "$dir/lossless.mkv" "ffv1 flac " --video-quality lossless
plays "$dir/v444.mp4" "h264 aac " --video-chroma 444

# The default MP4: tagged, and its index (moov) before the media (mdat).
"$ironbars" --video "$dir/v.mp4" --esc-at 0.3 >/dev/null 2>&1
tags=$(ffprobe -v error -select_streams v -show_entries stream=color_space,color_range,color_primaries,color_transfer \
  -of csv=p=0 "$dir/v.mp4")
[ "$tags" = "tv,bt709,bt709,bt709" ] || { echo "colour tags: $tags"; exit 1; }
boxes=""
at=0
size=$(stat -c %s "$dir/v.mp4")
while [ "$at" -lt "$size" ]; do
  # shellcheck disable=SC2046
  set -- $(od -An -tu1 -j "$at" -N 8 "$dir/v.mp4")
  length=$(($1 * 16777216 + $2 * 65536 + $3 * 256 + $4))
  boxes="$boxes $(printf "\\$(printf %o "$5")\\$(printf %o "$6")\\$(printf %o "$7")\\$(printf %o "$8")")"
  [ "$length" -ge 8 ] || break
  at=$((at + length))
done
case "$boxes" in
  *moov*mdat*) echo "MP4 boxes:$boxes" ;;
  *) echo "the index does not come first:$boxes"; exit 1 ;;
esac

# An extension we cannot serve: a usage error, and nothing written.
status=0
"$ironbars" --video "$dir/x.xyz" >/dev/null 2>"$dir/err" || status=$?
[ "$status" -eq 2 ] || { echo ".xyz: exit status $status"; exit 1; }
grep -q "\.mp4, \.mov, \.mkv, \.webm or \.gif" "$dir/err" || { cat "$dir/err"; exit 1; }
[ ! -e "$dir/x.xyz" ] && [ ! -e "$dir/x.xyz.part" ] || { echo ".xyz: a file was written"; exit 1; }

# A clip of the model scene with its music: 5 s of pictures and sound.
"$ironbars" --video "$dir/clip.mp4" --wav "$dir/clip.wav" --from 60 --to 65 >/dev/null 2>&1
for type in video audio; do
  length=$(ffprobe -v error -select_streams "${type%${type#?}}" -show_entries stream=duration -of csv=p=0 \
    "$dir/clip.mp4")
  awk -v d="$length" 'BEGIN { exit !(d > 4.99 && d < 5.02) }' || { echo "the clip's $type lasts $length"; exit 1; }
done
[ "$(stat -c %s "$dir/clip.wav")" -eq $((44 + 220500 * 4)) ] || { echo "the clip's WAV is not 5 s"; exit 1; }
loudest=$(ffmpeg -i "$dir/clip.mp4" -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(-*[0-9.]*\) dB/\1/p')
awk -v v="$loudest" 'BEGIN { exit !(v > -20) }' || { echo "the clip's music peaks at $loudest dB"; exit 1; }
echo "the 60-65 s clip: 5 s of pictures and sound, the music peaking at $loudest dB"
rm -rf "$dir"
