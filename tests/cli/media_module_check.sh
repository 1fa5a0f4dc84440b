#!/bin/sh
# media_module_check.sh IRONBARS DIR: the window and video module is loaded
# only for the runs that need it. The program is copied into DIR without its
# module: every other command works there as in the build tree, and the live
# window and --video each end at once with one line and status 5, having
# written nothing. A file that is no module is refused the same way.
set -u
ironbars=$1 dir=$2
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
expect_refused video_unloadable "^ironbars: cannot load the window and video module $dir/ironbars-media.so: " \
  --offline --esc-at 0.2 --video "$dir/refused.mkv"
exit $status
