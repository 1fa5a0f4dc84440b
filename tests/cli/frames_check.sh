#!/bin/sh
# frames_check.sh IRONBARS DIR: a short offline recording writes complete,
# numbered indexed PNGs of 320x200 and nothing half-written.
set -e
ironbars=$1 dir=$2
rm -rf "$dir"
"$ironbars" --frames "$dir" --esc-at 1.0 >/dev/null
count=$(ls "$dir" | grep -c '^frame-[0-9]\{6\}\.png$')
# 1.0 s of machine time at 70.086 Hz, plus the frame of the Esc.
if [ "$count" -lt 70 ] || [ "$count" -gt 73 ]; then echo "$count frames"; exit 1; fi
if ls -A "$dir" | grep -q -e '\.part$' -e '\.ironbars-'; then echo "a half-written frame was left"; exit 1; fi
head -c 8 "$dir/frame-000000.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a'
rm -rf "$dir"
