#!/bin/sh
# live_check.sh IRONBARS: the live window opens under a virtual X server and
# the presentation ends on Esc through the shutdown path. Skipped (77)
# where there is no xvfb-run. The audio goes to SDL's dummy device, so the
# card's output crosses to an audio thread as it does on a real one.
command -v xvfb-run >/dev/null 2>&1 || exit 77
out=$(mktemp)
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$1" --esc-at 1.5 >"$out" 2>&1
code=$?
if [ "$code" -ne 0 ] || ! grep -q "Thanks for watching" "$out" || grep -q "no audio output" "$out"; then
  echo "exit status $code"; cat "$out"; rm -f "$out"; exit 1
fi
rm -f "$out"
