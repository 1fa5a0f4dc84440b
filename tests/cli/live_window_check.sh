#!/bin/sh
# live_window_check.sh IRONBARS WORKDIR SCENARIO [ARGS...]: the live window as a user
# meets it, under a virtual X server of its own (Xvfb on a free display),
# keys sent with xdotool, screenshots taken with ImageMagick's import. The
# audio goes to SDL's disk driver, a file written at the device's pace, so
# what the device was given can be read back. Skipped (77) where a tool is
# missing. Every wait is for a sign (a window, a title, a line, a file), with
# a time limit; only the check that a paused picture stands waits a set time,
# because that time is what it measures.
#
# SCENARIO:
#   picture MODE RENDERER [noglx]  a paused jump to the model scene shows the
#       picture a --frames run writes there, scaled as MODE (nearest: equal;
#       sharp: within one level of 8 bits) with RENDERER (gl, sdl); noglx: the
#       X server has no GLX, so gl must fall back on the SDL renderer
#   controls   Space freezes picture and sound, R shows the opening again, M
#              mutes, Q ends with the exit text
#   loop       --loop starts the presentation again after its end
#   escape N   a quick Esc (press and release at once) ends each of N runs
#   exit [TEXT_SCREENS]  Esc ends the presentation at once and the window
#              shows the exit text at DOS's prompt: F12 saves a text screen
#              (with TEXT_SCREENS: the one it draws, up to the blinking
#              cursor), the window reads as the credits, and a key ends the
#              hold long before its end
#   fit        a --window-scale too large for the desktop is reduced to fit
#   threads    the machine's and the audio threads carry their names
#   quiet      without an audio device (ALSA finding no card), stderr has the
#              program's one line and none of the libraries'; --verbose lets
#              theirs through (skipped where ALSA finds a card)
set -u
ironbars=$1 work=$2 scenario=$3
shift 3
for tool in Xvfb xdotool import compare convert timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

xvfb="" pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT

fail() {
  echo "FAIL ($scenario): $*"
  for f in out.txt err.txt xvfb.log; do [ -s "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}

# start_x SIZE [XVFB OPTIONS...]: a server on a free display; it writes the
# display's number once it is ready.
start_x() {
  size=$1
  shift
  rm -f display.fifo
  mkfifo display.fifo
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" 3>display.fifo >xvfb.log 2>&1 &
  xvfb=$!
  read -r number <display.fifo || fail "Xvfb did not start"
  export DISPLAY=":$number"
}

# start ARGS...: ironbars in the background, until its window shows.
start() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" "$ironbars" "$@" >out.txt 2>err.txt &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Ironbars' | head -1)
  [ -n "$window" ] || fail "no window"
}

key() { xdotool key --window "$window" "$@"; }

# title PATTERN: waits (at most 10 s) until the window's title matches.
title() {
  timeout 10 sh -c "until xdotool getwindowname $window | grep -q -e '$1'; do sleep 0.02; done" ||
    fail "the title '$(xdotool getwindowname "$window")' never matched '$1'"
}

# line FILE PATTERN [COUNT]: waits (at most 20 s) for COUNT (1) lines.
line() {
  timeout 20 sh -c "until [ \$(grep -c -e '$2' $1) -ge ${3:-1} ]; do sleep 0.02; done" ||
    fail "$1 never had ${3:-1} lines matching '$2'"
}

# finish: waits (at most 20 s) for ironbars to end; its exit status.
finish() {
  timeout 20 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.02; done" || fail "ironbars did not end"
  wait "$pid"
  code=$?
  pid=""
  return $code
}

shot() { import -window "$window" "png:$1" || fail "no screenshot"; }

# screenshot: F12, the picture on screen as the indexed PNG; its path.
screenshot() {
  before=$(grep -c 'screenshot' err.txt)
  key F12
  line err.txt 'screenshot .*-[0-9]*\.png$' $((before / 2 + 1))
  grep 'screenshot .*-[0-9]*\.png$' err.txt | tail -1 | sed 's/.*screenshot //'
}

# audio_mark: how much the device has been given so far, in bytes.
audio_mark() { stat -c %s audio.raw 2>/dev/null || echo 0; }

# silent_since MARK: the device got nothing but zeros after MARK (skipping
# the buffers already on their way at the mark), and got some.
silent_since() {
  skip=$(($1 + 4 * 2048))
  size=$(audio_mark)
  [ "$size" -gt $((skip + 44100)) ] || fail "the device got too little after the mark ($size bytes)"
  nonzero=$(tail -c +$((skip + 1)) audio.raw | head -c $((size - skip)) | tr -d '\000' | wc -c)
  [ "$nonzero" -eq 0 ] || fail "$nonzero bytes of sound where the device should get silence"
}

# sounding_since MARK: waits (at most 30 s) until the device got sound
# after MARK: music, not only zeros.
sounding_since() {
  timeout 30 sh -c "until [ \$(tail -c +$(($1 + 1)) audio.raw 2>/dev/null | tr -d '\\000' | wc -c) -gt 1000 ]; do
    sleep 0.05; done" || fail "no sound after the mark"
}

# frame_of PNG: the --frames file with the same bytes, or nothing.
frame_of() {
  for f in frames/frame-*.png; do
    cmp -s "$1" "$f" && { echo "$f"; return; }
  done
}

case "$scenario" in
  picture)
    mode=$1 renderer=$2 glx=${3:-glx}
    "$ironbars" --frames frames --esc-at 23 >/dev/null 2>&1 || fail "the --frames run failed"
    if [ "$glx" = noglx ]; then start_x 1600x1200 -extension GLX; else start_x 1600x1200; fi
    start --window-scale 4 --scaling "$mode" --renderer "$renderer" --verbose
    # The window shows before its presenter is made and names itself.
    line err.txt 'presenting with'
    case "$renderer/$glx" in
      gl/glx) grep -q 'presenting with OpenGL' err.txt || fail "not the OpenGL presenter" ;;
      *) grep -q 'presenting with SDL renderer' err.txt || fail "not the SDL renderer" ;;
    esac
    key space
    title 'paused'
    key 2
    title 'paused at .*model scene'
    # The window first: F12's notice then shows over the picture.
    shot window.png
    png=$(screenshot)
    frame=$(frame_of "$png")
    [ -n "$frame" ] || fail "the picture on screen is none of the --frames pictures"
    [ "$(identify -format %wx%h window.png)" = 1280x960 ] || fail "the window is $(identify -format %wx%h window.png)"
    if [ "$mode" = nearest ]; then
      convert "$frame" -sample '1280x960!' expected.png
      differ=$(compare -metric AE window.png expected.png null: 2>&1)
      [ "$differ" = 0 ] || fail "$differ pixels differ from $frame scaled nearest"
    else
      # Sharp: each axis magnified by its whole multiple, then linearly
      # to the window (x 4 exactly, y 5 then down to 960).
      convert "$frame" -sample '1280x1000!' -interpolate bilinear -interpolative-resize '1280x960!' expected.png
      # The peak difference of any channel, in 16-bit steps: one 8-bit level is 257.
      peak=$(compare -metric PAE window.png expected.png null: 2>&1 | sed 's/ .*//')
      [ "${peak%.*}" -le 257 ] || fail "a channel differs by $peak/65535 from $frame scaled sharp"
    fi
    key q
    finish || fail "exit status $?"
    ;;
  controls)
    "$ironbars" --frames frames --esc-at 0.5 >/dev/null 2>&1 || fail "the --frames run failed"
    start_x 1600x1200
    start --window-scale 2 --scaling nearest
    # The music plays, then Space: the picture stands and the device gets silence.
    sounding_since 0
    key space
    title 'paused'
    mark=$(audio_mark)
    shot paused-1.png
    sleep 2  # the measurement: two seconds paused
    shot paused-2.png
    [ "$(compare -metric AE paused-1.png paused-2.png null: 2>&1)" = 0 ] || fail "the picture moved while paused"
    silent_since "$mark"
    # R: the opening from its first picture (still paused: it stands there).
    key r
    title 'paused at 0:00.01, opening'
    png=$(screenshot)
    cmp -s "$png" frames/frame-000000.png || fail "R did not show the opening's first picture"
    # On again, then M: the sound goes on in silence.
    key space
    title '^Ironbars$'
    sounding_since "$(audio_mark)"
    key m
    title '(muted)'
    mark=$(audio_mark)
    timeout 20 sh -c "until [ \$(stat -c %s audio.raw) -gt $((mark + 100000)) ]; do sleep 0.02; done"
    silent_since "$mark"
    key q
    finish || fail "exit status $?"
    grep -q 'Thanks for watching' out.txt || fail "no exit text"
    ;;
  loop)
    start_x 1280x1024
    start --loop --esc-at 1.0 --window-scale 1 --exit-hold 1
    # Each presentation ends at 1 s with its exit text, held for a second;
    # the loop starts again.
    line out.txt 'Thanks for watching' 3
    key q
    finish || fail "exit status $?"
    ;;
  escape)
    runs=$1
    start_x 1280x1024
    ended=0
    n=0
    while [ "$n" -lt "$runs" ]; do
      n=$((n + 1))
      # --exit-hold 0: the run ends with the program, as Esc has it end.
      start --window-scale 1 --exit-hold 0
      # Pressed and released at once, as xdotool does it.
      xdotool key --window "$window" Escape
      if finish && grep -q 'Thanks for watching' out.txt; then ended=$((ended + 1)); fi
    done
    [ "$ended" -eq "$runs" ] || fail "Esc ended $ended of $runs runs"
    ;;
  exit)
    text_screens=${1:-}
    command -v tesseract >/dev/null 2>&1 || { echo "no tesseract: skipped"; exit 77; }
    if [ -n "$text_screens" ]; then "$text_screens" . || fail "text_screens failed"; fi
    start_x 1600x1200
    start --window-scale 4 --scaling nearest --exit-hold 600
    key Escape
    line out.txt 'Thanks for watching'
    # The window shows the exit text from the first retrace at the prompt on:
    # F12 until what it saves is a text screen (720x400, one file).
    tries=0
    while :; do
      before=$(grep -c 'screenshot' err.txt)
      key F12
      line err.txt 'screenshot .*\.png$' $((before + 1))
      png=$(grep 'screenshot .*\.png$' err.txt | tail -1 | sed 's/.*screenshot //')
      [ "$(identify -format %wx%h "$png")" = 720x400 ] && break
      tries=$((tries + 1))
      [ "$tries" -lt 100 ] || fail "no text screen on show after the presentation's end"
    done
    # The cursor blinks: at most its two lines of one cell (18 dots) differ.
    if [ -n "$text_screens" ]; then
      differ=$(compare -metric AE "$png" exit.png null: 2>&1)
      [ "$differ" -le 18 ] || fail "$differ dots of the saved screen differ from the exit text"
    fi
    shot window.png
    # Read without the top two rows (F12's notice lies over them), at the
    # scale tesseract reads best.
    convert window.png -gravity south -crop 100%x92%+0+0 +repage -resize 50% -resize 200% -colorspace gray \
      -negate read.png
    text=$(tesseract read.png - 2>/dev/null)
    for credit in 'Code: the Ironbars project' 'Graphics: the Ironbars project' 'Music: the Ironbars project' \
      'Thanks for watching! The source is open'; do
      echo "$text" | grep -qF "$credit" || fail "the window does not read '$credit': $text"
    done
    # Any key ends the hold (of 600 s): the program ends by itself.
    key a
    finish || fail "exit status $?"
    ;;
  fit)
    start_x 1280x1024
    start --window-scale 5
    grep -q 'does not fit the desktop.*using --window-scale 4' err.txt || fail "no word of the reduced scale"
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    [ "$size" = 1280x960 ] || fail "the window is $size"
    key q
    finish || fail "exit status $?"
    ;;
  threads)
    start_x 1280x1024
    start --window-scale 1
    timeout 10 sh -c "until cat /proc/$pid/task/*/comm | grep -qx audio; do sleep 0.02; done" || fail "no audio thread"
    cat /proc/"$pid"/task/*/comm | grep -qx machine || fail "no machine thread"
    key q
    finish || fail "exit status $?"
    ;;
  quiet)
    start_x 1280x1024
    SDL_AUDIODRIVER=alsa "$ironbars" --esc-at 0.5 --window-scale 1 >out.txt 2>err.txt || fail "exit status $?"
    grep -q 'no audio output' err.txt || { echo "ALSA has a device here: skipped"; exit 77; }
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "more than the program's one line on stderr"
    SDL_AUDIODRIVER=alsa "$ironbars" --esc-at 0.5 --window-scale 1 --verbose >out.txt 2>err.txt || fail "exit status $?"
    grep -q '^ALSA lib' err.txt || fail "--verbose did not let ALSA's messages through"
    ;;
  *)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac
