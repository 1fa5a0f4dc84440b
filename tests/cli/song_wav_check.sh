#!/bin/sh
# song_wav_check.sh IRONBARS DIR: --song-wav writes the song alone: N seconds
# with --seconds, the first pass up to the loop without, complete or absent;
# it says what it wrote in one line, unless --quiet or the WAV goes to
# standard error.
set -e
ironbars=$1 dir=$2
mkdir -p "$dir"
file=$dir/song.wav
rm -f "$file" "$file.part"
"$ironbars" --song-wav "$file" --seconds 5 >"$dir/out" 2>"$dir/err"
[ -f "$file" ] && [ ! -f "$file.part" ]
[ ! -s "$dir/out" ] || { echo "printed on standard output: $(cat "$dir/out")"; exit 1; }
said=$(cat "$dir/err")
if [ "$said" != "ironbars: wrote $file: 220500 audio frames (5.00 s)" ]; then echo "said: $said"; exit 1; fi
size=$(wc -c <"$file")
if [ "$size" -ne $((44 + 5 * 44100 * 4)) ]; then echo "$size bytes for 5 s"; exit 1; fi
loud=$(od -An -tx1 -v -j 21212 -N 44100 "$file" | tr -d ' \n' | tr -d 0 | wc -c)
if [ "$loud" -eq 0 ]; then echo "no sound after the first row"; exit 1; fi
# Without --seconds: the first pass and the 120 ms before the first row.
"$ironbars" --song-wav "$file" >/dev/null 2>&1
frames=$(( ($(wc -c <"$file") - 44) / 4 ))
if [ "$frames" -lt $((100 * 44100)) ] || [ "$frames" -gt $((110 * 44100)) ]; then echo "$frames frames"; exit 1; fi
# The file's mix begins while the pass is still being found, and its sizes
# are filled in at its end; a stream's header holds the length, so its
# first frame waits for it. The same bytes either way.
"$ironbars" --song-wav - 2>/dev/null | cmp -s - "$file" || { echo "the first pass as a file and as a stream differ"; exit 1; }
rm -f "$file"

# The seconds of the summary, to the hundredth: 0.005 s is 221 frames,
# 0.501 hundredths, and 0.0049 s 216.
# seconds|what it says after the name
while IFS='|' read -r seconds summary; do
  [ -n "$seconds" ] || continue
  said=$("$ironbars" --song-wav "$file" --seconds "$seconds" 2>&1)
  if [ "$said" != "ironbars: wrote $file: $summary" ]; then echo "--seconds $seconds said: $said"; exit 1; fi
done <<EOF_SUMMARIES
0.21|9261 audio frames (0.21 s)
0.005|221 audio frames (0.01 s)
0.0049|216 audio frames (0.00 s)
EOF_SUMMARIES
said=$("$ironbars" --song-wav "$file" --seconds 1 --quiet 2>&1)
if [ -n "$said" ]; then echo "--quiet said: $said"; exit 1; fi
# Into standard error the WAV is all there is: no line after its samples.
"$ironbars" --song-wav /dev/stderr --seconds 1 2>"$dir/stderr.wav" >/dev/null
size=$(wc -c <"$dir/stderr.wav")
if [ "$size" -ne $((44 + 44100 * 4)) ]; then echo "$size bytes in standard error"; exit 1; fi
rm -f "$file" "$dir/stderr.wav"
