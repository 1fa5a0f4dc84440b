#!/bin/sh
# install_check.sh CMAKE BUILD PREFIX: `cmake --install BUILD --strip --prefix
# PREFIX`, as the README gives it, lays out the program as the freedesktop
# specifications and GNUInstallDirs want it, the program without its
# debugging symbols, and the installed files pass their validators (each
# check is skipped, saying so, where its validator is not installed).
set -u
cmake=$1 build=$2 prefix=$3
rm -rf "$prefix"
"$cmake" --install "$build" --strip --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
status=0
fail() { echo "$*"; status=1; }

share=$prefix/share
desktop=$share/applications/org.ironbars.ironbars.desktop
metainfo=$share/metainfo/org.ironbars.ironbars.metainfo.xml
man=$share/man/man6/ironbars.6
completion=$share/bash-completion/completions/ironbars
module=$prefix/lib/ironbars/ironbars-media.so
for file in "$prefix/bin/ironbars" "$module" "$man" "$desktop" "$metainfo" "$completion" \
  "$share/doc/ironbars/README.md" "$share/doc/ironbars/LICENSE" "$share/icons/hicolor/scalable/apps/ironbars.svg"; do
  [ -f "$file" ] || fail "not installed: $file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x$size/apps/ironbars.png
  if [ ! -f "$icon" ]; then
    fail "not installed: $icon"
  else
    # The PNG header's width and height, big-endian at bytes 16 and 20.
    dims=$(od -An -tu1 -j 16 -N 8 "$icon" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
    [ "$dims" = "${size}x$size" ] || fail "$icon is $dims"
  fi
done
[ -x "$prefix/bin/ironbars" ] && { "$prefix/bin/ironbars" --version | grep -q '^ironbars ' || fail "the installed program does not run"; }
if command -v readelf >/dev/null; then
  for binary in "$prefix/bin/ironbars" "$module"; do
    sections=$(readelf -S -W "$binary" | grep -o -e '\.debug_[a-z_]*' -e '\.symtab' | sort -u | tr '\n' ' ')
    [ -z "$sections" ] || fail "$binary is installed unstripped: $sections"
  done
else
  echo "readelf is not installed (binutils): skipping the stripped program's check"
fi
# The installed program finds its window and video module in ../lib/ironbars:
# a short video is written through it.
if [ -x "$prefix/bin/ironbars" ]; then
  "$prefix/bin/ironbars" --offline --quiet --esc-at 0.2 --video "$prefix.mkv" >/dev/null 2>"$prefix.video-errors" ||
    { cat "$prefix.video-errors"; fail "the installed program cannot write a video"; }
  [ -s "$prefix.mkv" ] || fail "the installed program wrote no video"
  rm -f "$prefix.mkv" "$prefix.video-errors"
fi
[ -f "$module" ] && [ -x "$module" ] && fail "$module has execute bits: it is loaded, not run"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
else
  echo "desktop-file-validate is not installed (desktop-file-utils): skipping the desktop entry's check"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$metainfo" >"$prefix.appstream" 2>&1 ||
    { cat "$prefix.appstream"; fail "appstreamcli refuses $metainfo"; }
else
  echo "appstreamcli is not installed (appstream): skipping the AppStream check"
fi
if command -v mandoc >/dev/null; then
  mandoc -Tlint -Wstyle "$man" || fail "mandoc -Tlint finds faults in $man"
else
  echo "mandoc is not installed: skipping the man page's check"
fi
bash -n "$completion" || fail "$completion is not a bash script"
exit $status
