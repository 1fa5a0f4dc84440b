#!/bin/sh
# files_check.sh IRONBARS DIR: regular files are written whole under a
# temporary name of their own and nothing else is touched; every refusal
# comes before the run starts (its DOS text never shows) and leaves the
# place as it was.
ironbars=$(realpath "$1") dir=$2
. "$(dirname "$0")/outputs_lib.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1

# A link planted at the old temporary name, a user's own .part file and a
# link at the output's name: the victim and the .part file stay as they
# were, the link stays a link, and the outputs are whole.
echo "not ours" >victim
ln -s victim a.wav.part
echo "the user's own" >song.mod.part
mkdir real && echo old >real/t.txt && ln -s real/t.txt t.txt
"$ironbars" --wav a.wav --card-trace t.txt --esc-at 1 >/dev/null 2>err || fail "the run: $(cat err)"
"$ironbars" --export-mod song.mod 2>err || fail "--export-mod: $(cat err)"
[ "$(cat victim)" = "not ours" ] || fail "the run wrote through the planted link"
[ -L a.wav.part ] && [ ! -L a.wav ] || fail "a.wav or the planted link changed kind"
[ "$(cat song.mod.part)" = "the user's own" ] || fail "the user's .part file was touched"
[ -L t.txt ] && trace_ok real/t.txt || fail "the link at the output's name was not followed"
wav_ok a.wav || fail "a.wav"
[ "$(wc -c <song.mod)" -eq 116842 ] || fail "song.mod"
no_temporaries . real || fail "a temporary was left"

# refuse STATUS MESSAGE COMMAND...: exits STATUS with MESSAGE as its one
# line on stderr, before the run (no DOS text), leaving the directory as it
# was.
refuse() {
  expected=$1 message=$2
  shift 2
  before=$(ls -lA --time-style=+%s.%N . | grep -v -e ' err$' -e '^total')
  status=0
  "$@" >out 2>err || status=$?
  [ "$status" -eq "$expected" ] || fail "$*: exit $status, not $expected: $(cat err)"
  [ "$(cat err)" = "ironbars: $message" ] || fail "$*: said '$(cat err)', not '$message'"
  [ ! -s out ] || fail "$*: the run started: $(head -c 80 out)"
  rm -f out
  [ "$(ls -lA --time-style=+%s.%N . | grep -v -e ' err$' -e '^total')" = "$before" ] || fail "$*: the directory changed"
}

mkdir -p frames && echo old >frames/frame-000001.png && echo old >kept.wav
ln -s kept.wav alias.wav
# Two outputs on one place, through links and standard output too.
refuse 2 "--video and --wav both write same.mkv" "$ironbars" --video same.mkv --wav same.mkv
refuse 2 "--wav and --card-trace both write x" "$ironbars" --wav x --card-trace x
refuse 2 "--wav and --card-trace both write alias.wav" "$ironbars" --wav kept.wav --card-trace alias.wav
refuse 2 "--wav and --card-trace both write /dev/stdout" "$ironbars" --wav - --card-trace /dev/stdout
refuse 2 "--frames and --wav both write $PWD/frames/frame-000001.png" "$ironbars" --frames frames \
  --wav frames/frame-000001.png
# The commands that write and exit go alone.
refuse 2 "--export-mod cannot be combined with --video" "$ironbars" --video v.mp4 --export-mod m.mod
refuse 2 "--export-mod cannot be combined with --song-wav" "$ironbars" --song-wav s.wav --export-mod m.mod
refuse 2 "--export-assets cannot be combined with --song-wav" "$ironbars" --export-assets d --song-wav s.wav
refuse 2 "--export-mod cannot be combined with --frames" "$ironbars" --frames f --export-mod m.mod
# ... nor with a run's settings, which change nothing they write.
refuse 2 "--export-mod cannot be combined with --esc-at" "$ironbars" --export-mod m.mod --esc-at 1
refuse 2 "--song-wav cannot be combined with --no-card" "$ironbars" --song-wav s.wav --no-card
refuse 2 "--export-assets cannot be combined with a word for the intro ('nomusic')" "$ironbars" \
  --export-assets d nomusic
# An output is given once; a WAV needs the card that makes its sound.
refuse 2 "--wav can be given only once" "$ironbars" --wav a.wav --esc-at 1 --wav b.wav
refuse 2 "--frames can be given only once" "$ironbars" --frames frames --frames=other
refuse 2 "--wav records the sound card: it cannot go with --no-card" "$ironbars" --wav a.wav --no-card --esc-at 1
refuse 2 "--frames needs a directory, not standard output" "$ironbars" --frames -
refuse 2 "--export-assets needs a directory, not standard output" "$ironbars" --export-assets -
# An unwritable place, found before the run, with its real reason; the old
# frames stay when another output fails.
refuse 4 "cannot write .: Is a directory" "$ironbars" --wav . --esc-at 1
refuse 4 "cannot write .: Is a directory" "$ironbars" --export-mod .
refuse 4 "cannot write /proc/ironbars/t.txt: No such file or directory" "$ironbars" --card-trace /proc/ironbars/t.txt
refuse 4 "cannot write /proc/ironbars-t.txt: No such file or directory" "$ironbars" --wav kept.wav \
  --card-trace /proc/ironbars-t.txt --frames frames
refuse 2 "--video cannot tell the container of 'x.unknownext': end the name in .mp4, .mov, .mkv, .webm or .gif, or name the container with --video-format" \
  "$ironbars" --frames frames --video x.unknownext
refuse 4 "cannot write kept.wav/x: Not a directory" "$ironbars" --wav kept.wav/x
# A name's control characters are shown escaped, as the parser's refusals
# show them, and a huge one cut: every message stays one line.
refuse 4 "cannot write no\\x0Adir\\x1B[1m/a.wav: No such file or directory" "$ironbars" \
  --wav "$(printf 'no\ndir\033[1m/a.wav')"
long=$(printf '%0300d' 0)
refuse 4 "cannot write $(printf '%0240d' 0)...: File name too long" "$ironbars" --card-trace "$long"
[ "$(cat frames/frame-000001.png)" = old ] && [ "$(cat kept.wav)" = old ] || fail "an old file was touched"

# plant KIND PATH puts at PATH what is no file an earlier run left (a link,
# kept or dangling, a FIFO, a directory); planted KIND PATH: it is still so.
plant() {
  case $1 in
    link) ln -s "$PWD/precious.txt" "$2" ;;
    dangling) ln -s nowhere "$2" ;;
    fifo) mkfifo "$2" ;;
    directory) mkdir "$2" ;;
  esac
}
planted() {
  case $1 in
    link | dangling) [ -L "$2" ] ;;
    fifo) [ -p "$2" ] ;;
    directory) [ -d "$2" ] && [ ! -L "$2" ] ;;
  esac
}

# What stands at a frame's name and is no frame an earlier run left, at any
# number (past the frames this run would write too), is never replaced: the
# run is refused, naming it, before its DOS text, and the old frame beside
# it stays.
echo precious >precious.txt
for entry in link:frame-000003.png dangling:frame-000000.png fifo:frame-000004.png directory:frame-000005.png \
  fifo:frame-999999.png link:frame-1234567.png; do
  kind=${entry%%:*} name=${entry#*:}
  rm -rf ex && mkdir ex && echo old >ex/frame-000001.png && plant "$kind" "ex/$name"
  refuse 4 "--frames cannot replace ex/$name: not a regular file" "$ironbars" --frames ex --to 1
  planted "$kind" "ex/$name" || fail "$kind $name: it did not stay what it was"
  [ "$(cat ex/frame-000001.png)" = old ] && [ "$(ls -A ex | wc -l)" -eq 2 ] ||
    fail "$kind $name: ex changed: $(ls -A ex | tr '\n' ' ' | cut -c 1-200)"
done
# The frames an earlier run left, whatever their numbers, go or are replaced.
rm -rf ex && mkdir ex && echo old >ex/frame-000001.png && echo old >ex/frame-999999.png
"$ironbars" --frames ex --to 1 >/dev/null 2>err || fail "earlier frames: $(cat err)"
[ ! -e ex/frame-999999.png ] && [ "$(head -c 4 ex/frame-000001.png | tail -c 3)" = PNG ] || fail "earlier frames stayed"

# So with --export-assets, at each name it writes: refused before any
# picture is written, the earlier pictures at its other names kept.
assets="lettering.png model-texture.png logo.png"
for entry in link:logo.png dangling:lettering.png fifo:model-texture.png directory:logo.png; do
  kind=${entry%%:*} name=${entry#*:}
  rm -rf ex && mkdir ex && plant "$kind" "ex/$name"
  for other in $assets; do [ "$other" = "$name" ] || echo old >"ex/$other"; done
  refuse 4 "--export-assets cannot replace ex/$name: not a regular file" "$ironbars" --export-assets ex
  planted "$kind" "ex/$name" || fail "--export-assets: $kind $name: it did not stay what it was"
  for other in $assets; do [ "$other" = "$name" ] || [ "$(cat "ex/$other")" = old ] || fail "ex/$other was written"; done
  [ "$(ls -A ex | wc -l)" -eq 3 ] || fail "--export-assets: $kind $name: ex changed: $(ls -A ex | tr '\n' ' ')"
done
# Earlier pictures are replaced; what is beside them at other names stays.
rm -rf ex && mkdir ex && plant fifo ex/logo.png.old && plant link ex/lettering.png~
for name in $assets; do echo old >"ex/$name"; done
"$ironbars" --export-assets ex 2>err || fail "earlier pictures: $(cat err)"
for name in $assets; do [ "$(head -c 4 "ex/$name" | tail -c 3)" = PNG ] || fail "ex/$name was not replaced"; done
planted fifo ex/logo.png.old && planted link ex/lettering.png~ || fail "a name beside the pictures was touched"
[ "$(cat precious.txt)" = precious ] || fail "a link's file was written"
rm -rf ex precious.txt

# A run without the card's interrupt writes leaves an empty trace, exit 0.
for quiet in nomusic --no-card "ULTRASND=220,1,1,0,7"; do
  rm -f q.txt
  case $quiet in
    ULTRASND=*) env "$quiet" "$ironbars" --offline --esc-at 0.1 --card-trace q.txt >/dev/null 2>err ;;
    *) "$ironbars" --offline --esc-at 0.1 --card-trace q.txt "$quiet" >/dev/null 2>err ;;
  esac
  status=$?
  [ "$status" -eq 0 ] && [ -f q.txt ] && [ ! -s q.txt ] || fail "$quiet: exit $status, trace of $(wc -c <q.txt) bytes"
done
no_temporaries . frames || fail "a temporary was left"

# The summary lines name what was written as the errors do: a name's
# control characters escaped, one line each.
odd=$(printf 'odd\033[2J\nname')
"$ironbars" --wav "$odd.wav" --frames "$odd" --esc-at 0.2 >/dev/null 2>err || fail "odd names: $(cat err)"
"$ironbars" --export-assets "$odd-assets" 2>>err || fail "odd names: $(cat err)"
wav_ok "$odd.wav" && frames_ok "$odd" && [ -f "$odd-assets/logo.png" ] || fail "odd names: an output is missing"
[ "$(wc -l <err)" -eq 5 ] || fail "odd names: $(wc -l <err) lines, not 5: $(cat err)"
! grep -q "$(printf '\033')" err || fail "odd names: an escape character reached the terminal"
grep -qxF 'ironbars: wrote odd\x1B[2J\x0Aname-assets/logo.png' err &&
  grep -q 'audio frames (0\.2[0-9] s) in odd\\x1B\[2J\\x0Aname\.wav$' err &&
  grep -q 'frames in odd\\x1B\[2J\\x0Aname$' err || fail "odd names: said $(cat err)"
[ "$failures" -eq 0 ] || exit 1
cd / && rm -rf "$dir"
