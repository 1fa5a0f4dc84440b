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
# A standard output that refuses the DOS text fails as an output does, once
# the presentation is over: one line with the reason, exit 4.
err=$(mktemp)
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$1" --esc-at 0.5 >/dev/full 2>"$err"
code=$?
if [ "$code" -ne 4 ] || [ "$(cat "$err")" != "ironbars: cannot write standard output: No space left on device" ]; then
  echo ">/dev/full: exit status $code, not 4"; cat "$err"; rm -f "$err"; exit 1
fi
rm -f "$err"
# SIGHUP (the terminal closed), Ctrl+C and SIGTERM take the same shutdown
# path, sent once the presentation shows its first text (the machine
# starts only once the window is open), and the exit status tells the
# signal. The run is a background job of sh: env gives it SIGINT's
# default action back, as a terminal's Ctrl+C would find it.
# xvfb-run keeps its X authority in the case's own directory (-f): twice
# in CI its clean-up of a directory of its own failed after the HUP case
# (its exit status 5), while other X servers were starting on the machine.
for signal in HUP:129 INT:130 TERM:143; do
  out=$(mktemp)
  dir=$(mktemp -d)
  SDL_AUDIODRIVER=dummy xvfb-run -a -f "$dir/authority" -s "-screen 0 1280x1024x24" \
    sh -c 'env --default-signal=INT "$0" >"$1" 2>&1 & echo $! >"$2/pid"; wait $!' "$1" "$out" "$dir" &
  runner=$!
  polls=0
  until [ -s "$dir/pid" ] && grep -q "Run for your life" "$out"; do
    polls=$((polls + 1))
    if [ "$polls" -gt 3000 ] || ! kill -0 "$runner" 2>/dev/null; then echo "no first text"; cat "$out"; exit 1; fi
    sleep 0.02
  done
  kill "-${signal%:*}" "$(cat "$dir/pid")"
  code=0
  wait "$runner" || code=$?
  if [ "$code" -ne "${signal#*:}" ] || ! grep -q "Thanks for watching" "$out"; then
    echo "after SIG${signal%:*}: exit status $code, not ${signal#*:}"; cat "$out"; rm -rf "$out" "$dir"; exit 1
  fi
  rm -rf "$out" "$dir"
done
