#!/bin/sh
# song_wav_check.sh IRONBARS DIR: --song-wav writes the song alone: N seconds
# with --seconds, the first pass up to the loop without, complete or absent.
set -e
ironbars=$1 dir=$2
mkdir -p "$dir"
file=$dir/song.wav
rm -f "$file" "$file.part"
"$ironbars" --song-wav "$file" --seconds 5 >/dev/null 2>&1
[ -f "$file" ] && [ ! -f "$file.part" ]
size=$(wc -c <"$file")
if [ "$size" -ne $((44 + 5 * 44100 * 4)) ]; then echo "$size bytes for 5 s"; exit 1; fi
loud=$(od -An -tx1 -v -j 21212 -N 44100 "$file" | tr -d ' \n' | tr -d 0 | wc -c)
if [ "$loud" -eq 0 ]; then echo "no sound after the first row"; exit 1; fi
# Without --seconds: the first pass and the 120 ms before the first row.
"$ironbars" --song-wav "$file" >/dev/null 2>&1
frames=$(( ($(wc -c <"$file") - 44) / 4 ))
if [ "$frames" -lt $((100 * 44100)) ] || [ "$frames" -gt $((110 * 44100)) ]; then echo "$frames frames"; exit 1; fi
rm -f "$file"
