#!/bin/sh
# media_module_check.sh IRONBARS MODULE DIR: the window and video module is
# loaded only for the runs that need it. The program is copied into DIR
# without its module: every other command works there as in the build tree,
# and the live window and --video each end at once with one line and status
# 5, having written nothing. A file that is no module is refused the same
# way, and so is MODULE cut short, before the loader maps what is not there.
set -u
ironbars=$1 module=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
cp "$ironbars" "$dir/ironbars"
bin=$dir/ironbars
status=0
fail() { echo "$*"; status=1; }

# The program itself links neither SDL nor FFmpeg.
if command -v readelf >/dev/null; then
  linked=$(readelf -d "$ironbars" | grep NEEDED | grep -E 'SDL|libav|libsw' || true)
  [ -z "$linked" ] || fail "the program links: $linked"
fi

# Each command that needs no window and no encoder, with what it leaves.
# name|command|file or directory it writes
while IFS='|' read -r name args made; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086 # the arguments are words
  "$bin" $args >"$dir/$name.out" 2>"$dir/$name.err"
  code=$?
  if [ "$code" -ne 0 ]; then
    cat "$dir/$name.err"
    fail "$name ends with status $code without the module"
    continue
  fi
  [ -z "$made" ] || [ -e "$dir/$made" ] || fail "$name wrote no $made"
done <<EOF_COMMANDS
help|--help|
version|--version|
song_wav|--song-wav $dir/song.wav --quiet|song.wav
wav|--offline --esc-at 0.2 --quiet --wav $dir/run.wav|run.wav
export_mod|--export-mod $dir/song.mod|song.mod
frames|--offline --esc-at 0.2 --quiet --frames $dir/frames|frames/frame-000000.png
EOF_COMMANDS

# expect_refused NAME PATTERN ARGS...: status 5, one line on stderr that
# matches PATTERN, and no video written.
expect_refused() {
  name=$1 pattern=$2
  shift 2
  rm -f "$dir/refused.mkv"
  env -u SDL_VIDEODRIVER "$bin" "$@" >"$dir/$name.out" 2>"$dir/$name.err"
  code=$?
  [ "$code" -eq 5 ] || fail "$name: status $code, expected 5"
  [ "$(wc -l <"$dir/$name.err")" -eq 1 ] || fail "$name: not one line on stderr"
  grep -q -e "$pattern" "$dir/$name.err" || fail "$name: stderr does not match $pattern"
  [ ! -e "$dir/refused.mkv" ] || fail "$name: a video was written"
}
missing="^ironbars: the window and video module is missing: no $dir/ironbars-media.so nor "
expect_refused video_missing "$missing" --offline --esc-at 0.2 --video "$dir/refused.mkv"
expect_refused live_missing "$missing" --esc-at 0.2
echo "no module" >"$dir/ironbars-media.so"
unloadable="^ironbars: cannot load the window and video module $dir/ironbars-media.so: "
expect_refused video_unloadable "$unloadable" --offline --esc-at 0.2 --video "$dir/refused.mkv"

# Where the loadable segments end in the file, read from its program
# headers; the module is whole up to there (what follows, such as the
# section headers, the loader never reads).
field() { od -An -tu"$2" -j"$1" -N"$2" "$module" | tr -d ' '; }
phoff=$(field 32 8) phnum=$(field 56 2)
end=0 i=0
while [ "$i" -lt "$phnum" ]; do
  at=$((phoff + i * 56))
  if [ "$(field "$at" 4)" -eq 1 ]; then # PT_LOAD: p_offset + p_filesz
    reach=$(($(field $((at + 8)) 8) + $(field $((at + 32)) 8)))
    [ "$reach" -le "$end" ] || end=$reach
  fi
  i=$((i + 1))
done
[ "$end" -gt 200000 ] || fail "the module's segments end at byte $end"

# MODULE's first BYTES as the module: refused with REASON, by --video and by
# the live window, whose default run is the one most likely to meet it.
# cut|bytes|reason
while IFS='|' read -r cut bytes reason; do
  [ -n "$cut" ] || continue
  rm -rf "$dir/ironbars-media.so"
  head -c "$bytes" "$module" >"$dir/ironbars-media.so"
  expect_refused "cut_$cut" "$unloadable$reason\$" --offline --esc-at 0.2 --video "$dir/refused.mkv"
  expect_refused "cut_${cut}_live" "$unloadable$reason\$"
done <<EOF_CUTS
empty|0|it is not a shared library (no ELF header)
half_header|40|it is not a shared library (no ELF header)
no_program_headers|100|it is cut short: 100 bytes, without its program headers
first_page|5000|it is cut short: 5000 bytes, its segments need $end
code|200000|it is cut short: 200000 bytes, its segments need $end
last_byte|$((end - 1))|it is cut short: $((end - 1)) bytes, its segments need $end
EOF_CUTS

# What is in the module's place but no module for this program to load.
rm -rf "$dir/ironbars-media.so"
mkdir "$dir/ironbars-media.so"
expect_refused directory "${unloadable}it is not a regular file$" --offline --esc-at 0.2 --video "$dir/refused.mkv"
rm -rf "$dir/ironbars-media.so"
if mkfifo "$dir/ironbars-media.so"; then
  # Refused without waiting for a writer (a run that waits fails the test
  # by its timeout).
  expect_refused fifo "${unloadable}it is not a regular file$" --offline --esc-at 0.2 --video "$dir/refused.mkv"
fi
rm -rf "$dir/ironbars-media.so"
cp "$module" "$dir/ironbars-media.so"
# e_machine (bytes 18 and 19) made the other of x86-64 (62) and AArch64 (183).
machine=$(od -An -tu1 -j18 -N1 "$module" | tr -d ' ')
if [ "$machine" -eq 183 ]; then printf '\076\000'; else printf '\267\000'; fi |
  dd of="$dir/ironbars-media.so" bs=1 seek=18 conv=notrunc status=none
expect_refused other_machine "${unloadable}it is a shared library for another machine$" \
  --offline --esc-at 0.2 --video "$dir/refused.mkv"

# The segments whole, the rest cut away: it loads and the video is made.
rm -f "$dir/ironbars-media.so" "$dir/whole.mkv"
head -c "$end" "$module" >"$dir/ironbars-media.so"
"$bin" --offline --esc-at 0.1 --exit-hold 0 --quiet --video "$dir/whole.mkv" >"$dir/whole.out" 2>"$dir/whole.err"
code=$?
[ "$code" -eq 0 ] || { cat "$dir/whole.err"; fail "the module's segments alone: status $code"; }
[ -s "$dir/whole.mkv" ] || fail "the module's segments alone: no video"
exit $status
