#!/bin/sh
# module_xmp_check.sh IRONBARS FILE: libxmp, a second module player, reads the
# export as a ProTracker "M.K." module of 30 orders and 23 patterns (with a
# period outside 113-856 it names Scream Tracker instead).
set -e
ironbars=$1 file=$2
if ! command -v xmp >/dev/null; then echo "xmp is not installed: skipping"; exit 77; fi
rm -f "$file"
"$ironbars" --export-mod "$file"
info=$(xmp --load-only "$file" 2>&1)
echo "$info" | grep -q '^Module type *: Protracker M\.K\.$' || { echo "$info"; exit 1; }
echo "$info" | grep -q "^Module length: 30 patterns$" || { echo "$info"; exit 1; }
echo "$info" | grep -q "^Patterns *: 23$" || { echo "$info"; exit 1; }
rm -f "$file"
