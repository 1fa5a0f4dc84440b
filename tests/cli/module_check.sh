#!/bin/sh
# module_check.sh IRONBARS FILE: --export-mod writes a module that a module
# player loads as a ProTracker module of four channels, 30 orders and 23
# patterns and renders whole.
set -e
ironbars=$1 file=$2
rm -f "$file"
# It says what it wrote, on standard error, and with --quiet nothing.
out=$("$ironbars" --export-mod "$file" 2>/dev/null)
if [ -n "$out" ]; then echo "printed: $out"; exit 1; fi
said=$("$ironbars" --export-mod "$file" 2>&1)
if [ "$said" != "ironbars: wrote $file: 116842 bytes" ]; then echo "said: $said"; exit 1; fi
out=$("$ironbars" --export-mod "$file" --quiet 2>&1)
if [ -n "$out" ]; then echo "printed with --quiet: $out"; exit 1; fi
size=$(wc -c <"$file")
if [ "$size" -ne 116842 ]; then echo "$size bytes"; exit 1; fi
if ! command -v openmpt123 >/dev/null; then echo "openmpt123 is not installed"; exit 77; fi
info=$(openmpt123 --info "$file" 2>&1)
echo "$info" | grep -q 'Type.*M\.K\.' || { echo "$info"; exit 1; }
echo "$info" | grep -q 'Channels\.*: 4$' || { echo "$info"; exit 1; }
echo "$info" | grep -q 'Orders\.*: 30$' || { echo "$info"; exit 1; }
echo "$info" | grep -q 'Patterns\.*: 23$' || { echo "$info"; exit 1; }
# Every period within the format's 113-856: libopenmpt takes the file for a
# ProTracker one (a note outside makes it guess Scream Tracker).
echo "$info" | grep -q 'Tracker\.*: .*ProTracker' || { echo "$info"; exit 1; }
# A module player renders it, and the song proper (its first sub-song; the
# never-reached positions 28-29 form a short second one) lasts as long as
# our first pass (106.1 s up to the loop back), within 2 %.
"$ironbars" --export-mod "$file"
rm -f "$file.wav"
openmpt123 --quiet --render --force --subsong 0 "$file" >/dev/null 2>&1 || { echo "openmpt123 --render failed"; exit 1; }
[ -f "$file.wav" ] || { echo "no rendering"; exit 1; }
bytes=$(($(wc -c <"$file.wav") - 44))
rate=$(od -An -tu4 -j 24 -N 4 "$file.wav" | tr -d ' ')
block=$(od -An -tu2 -j 32 -N 2 "$file.wav" | tr -d ' ')
centiseconds=$((bytes * 100 / (rate * block)))
if [ "$centiseconds" -lt 10400 ] || [ "$centiseconds" -gt 10830 ]; then echo "rendered ${centiseconds} cs"; exit 1; fi
rm -f "$file" "$file.wav"
