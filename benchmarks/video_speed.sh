#!/bin/sh
# video_speed.sh [IRONBARS] [SIZE...]: encodes the whole presentation with
# --video at each size (default: 1600x1200 2880x2160 5760x4320) and prints,
# per size, the wall time, the multiple of real time (the presentation's
# 78.5 s of machine time over the wall time), the CPU time, the peak
# resident memory (GNU time's maximum RSS) and the file's size.
#
#   benchmarks/video_speed.sh build/ironbars
#   benchmarks/video_speed.sh build/ironbars 2880x2160
#
# Other work on the machine slows it: run it on an idle machine, and compare
# figures taken under the same load.
set -eu
ironbars=${1:-build/ironbars}
[ $# -gt 0 ] && shift
sizes=${*:-1600x1200 2880x2160 5760x4320}
[ -x /usr/bin/time ] || { echo "video_speed.sh needs GNU time (/usr/bin/time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
presentation=78.5  # seconds of machine time in the whole run
printf '%-10s %8s %7s %8s %9s %9s\n' size wall speed cpu "peak RSS" file
for size in $sizes; do
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$ironbars" --video "$work/v.mp4" --video-size "$size" \
    >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  read -r wall user system kb <"$work/time"
  bytes=$(stat -c %s "$work/v.mp4")
  awk -v s="$size" -v w="$wall" -v u="$user" -v y="$system" -v k="$kb" -v b="$bytes" -v p="$presentation" \
    'BEGIN { printf "%-10s %7.1fs %6.2fx %7.0fs %6.0f MB %6.0f MB\n", s, w, p / w, u + y, k / 1024, b / 1e6 }'
done
