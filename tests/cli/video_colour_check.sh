#!/bin/sh
# video_colour_check.sh IRONBARS FRAME_COMPARE DIR: the video's colours
# against the --frames PNG of the same picture, decoded by FFmpeg as a
# player does (honouring the stream's tags; swscale with accurate rounding,
# since its fast path alone is off by a level). Each clip starts at a
# picture of a scene (--from) with its PNG frame-000000.png, and frame 0 of
# the video shows it:
#   the default MP4 (4:2:0)  every flat area within 1 level
#   --video-chroma 444       every pixel within the codec's noise
#   --video-quality lossless every pixel exact (MKV, FFV1)
#   .gif                     every pixel exact
set -e
ironbars=$1 compare=$2 dir=$3
command -v ffmpeg >/dev/null 2>&1 || { echo "ffmpeg is not installed"; exit 77; }
rm -rf "$dir" && mkdir -p "$dir"
# Under the sanitizers the machine runs some ten times slower: fewer scenes.
if grep -q __asan_init "$ironbars"; then times="10 65"; else times="10 30 50 65 75"; fi
failed=0
check() {  # check LABEL MODE TOLERANCE VIDEO PNG
  ffmpeg -v error -y -i "$4" -frames:v 1 -vf "scale=flags=accurate_rnd+full_chroma_int,format=rgb24" \
    -f rawvideo "$dir/frame.rgb"
  if result=$("$compare" "$2" "$5" "$dir/frame.rgb" 1600 1200 "$3"); then
    echo "$1: $result"
  else
    echo "FAILED $1: $result"; failed=1
  fi
}
for t in $times; do
  "$ironbars" --video "$dir/$t.mp4" --frames "$dir/$t" --from "$t" --to "$t.05" >/dev/null 2>&1
  check "$t s, 4:2:0" flat 1 "$dir/$t.mp4" "$dir/$t/frame-000000.png"
done
t=${times%% *}
"$ironbars" --video "$dir/444.mp4" --video-chroma 444 --from "$t" --to "$t.05" >/dev/null 2>&1
check "$t s, 4:4:4" every 24 "$dir/444.mp4" "$dir/$t/frame-000000.png"
"$ironbars" --video "$dir/lossless.mkv" --video-quality lossless --from "$t" --to "$t.05" >/dev/null 2>&1
check "$t s, lossless" every 0 "$dir/lossless.mkv" "$dir/$t/frame-000000.png"
"$ironbars" --video "$dir/clip.gif" --from "$t" --to "$t.05" >/dev/null 2>&1
check "$t s, GIF" every 0 "$dir/clip.gif" "$dir/$t/frame-000000.png"
[ "$failed" -eq 0 ] && rm -rf "$dir"
exit "$failed"
