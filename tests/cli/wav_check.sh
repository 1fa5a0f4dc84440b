#!/bin/sh
# wav_check.sh IRONBARS FILE: --wav writes a complete 44,100 Hz stereo WAV of
# the run, in which the music starts 120 ms after the song (no sooner), and a
# quiet run writes silence.
set -e
ironbars=$1 file=$2
rm -f "$file" "$file.part"
"$ironbars" --wav "$file" --esc-at 2.0 >/dev/null 2>&1
[ -f "$file" ] && [ ! -f "$file.part" ]
head -c 4 "$file" | grep -q RIFF
# 44-byte header, 4 bytes a frame; about 2 s of machine time.
size=$(wc -c <"$file")
frames=$(( (size - 44) / 4 ))
if [ "$frames" -lt 88000 ] || [ "$frames" -gt 92000 ]; then echo "$frames frames"; exit 1; fi
# The first 120 ms (5,292 frames) are silent, the next second is not.
silent=$(od -An -tx1 -v -j 44 -N 21168 "$file" | tr -d ' \n' | tr -d 0 | wc -c)
if [ "$silent" -ne 0 ]; then echo "sound before the first row"; exit 1; fi
loud=$(od -An -tx1 -v -j 21212 -N 44100 "$file" | tr -d ' \n' | tr -d 0 | wc -c)
if [ "$loud" -eq 0 ]; then echo "no sound after the first row"; exit 1; fi
"$ironbars" --wav "$file" --esc-at 1.0 nomusic >/dev/null 2>&1
quiet=$(od -An -tx1 -v -j 44 "$file" | tr -d ' \n' | tr -d 0 | wc -c)
if [ "$quiet" -ne 0 ]; then echo "a quiet run made sound"; exit 1; fi
rm -f "$file"
