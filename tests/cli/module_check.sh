#!/bin/sh
# module_check.sh IRONBARS FILE: --export-mod writes a module that a module
# player loads as four channels, 30 orders and 23 patterns.
set -e
ironbars=$1 file=$2
rm -f "$file"
out=$("$ironbars" --export-mod "$file" 2>&1)
if [ -n "$out" ]; then echo "printed: $out"; exit 1; fi
size=$(wc -c <"$file")
if [ "$size" -ne 116842 ]; then echo "$size bytes"; exit 1; fi
if ! command -v openmpt123 >/dev/null; then echo "openmpt123 is not installed"; exit 77; fi
info=$(openmpt123 --info "$file" 2>&1)
echo "$info" | grep -q 'Type.*M\.K\.' || { echo "$info"; exit 1; }
echo "$info" | grep -q 'Channels\.*: 4$' || { echo "$info"; exit 1; }
echo "$info" | grep -q 'Orders\.*: 30$' || { echo "$info"; exit 1; }
echo "$info" | grep -q 'Patterns\.*: 23$' || { echo "$info"; exit 1; }
rm -f "$file"
