#!/bin/sh
# live_cpu.sh [IRONBARS [SECONDS [ROUNDS]]]: what showing the picture costs. Under a
# virtual X server with Mesa's software renderer (llvmpipe: no GPU, as in a
# virtual machine or a remote desktop), a 1280x960 window each, one after the
# other in this one run: Ironbars at each scaling and with each presenter,
# and a bare SDL2 program (built here from bare_sdl_stream.cpp) that uploads
# a 320x200 streaming texture every frame at 70 Hz, nearest and linear. The
# figure is the whole process's CPU (every thread: utime + stime from
# /proc/PID/stat) over SECONDS (default 7), as a percentage of one core,
# measured from one second after its window appears. The runs take turns,
# ROUNDS times (default 3), so that whatever else the machine does falls on
# all of them alike; the table gives each one's median and range.
#
# Needs Xvfb, xdotool, a C++ compiler and SDL2's development files. The goals:
# Ironbars sharp no more than bare linear, Ironbars nearest no more than
# bare nearest.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
ironbars=${1:-$here/../build/ironbars}
seconds=${2:-7}
rounds=${3:-3}
for tool in Xvfb xdotool c++ pkg-config; do
  command -v "$tool" >/dev/null 2>&1 || { echo "live_cpu.sh: needs $tool" >&2; exit 2; }
done
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
# shellcheck disable=SC2046 # pkg-config's words are the compiler's options
c++ -O2 -std=c++17 -o "$work/bare" "$here/bare_sdl_stream.cpp" $(pkg-config --cflags --libs sdl2)

# A free display: the server writes its number once it is ready.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r display <"$work/display"
export DISPLAY=":$display"
export SDL_AUDIODRIVER=dummy

ticks=$(getconf CLK_TCK)
# cpu PID: the process's utime + stime in clock ticks (fields 14 and 15;
# the command name in field 2 may hold blanks, so count after its ')').
cpu() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# measure NAME TITLE COMMAND...: one run; its figure joins NAME's in the log.
measure() {
  name=$1 title=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --pid "$pid" --name "^$title" >/dev/null
  sleep 1 # start-up (the intro's instruments, the driver's shader compiles) is not what is measured
  before=$(cpu "$pid")
  sleep "$seconds"
  after=$(cpu "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$name|$(awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }')" >>"$work/log"
}

echo "CPU of one core over ${seconds} s, 1280x960 window, $(uname -m), $(nproc) cores, median of $rounds (range)"
round=0
while [ "$round" -lt "$rounds" ]; do
  round=$((round + 1))
  measure "ironbars sharp (OpenGL)" Ironbars "$ironbars" --window-scale 4 --scaling sharp
  measure "bare SDL2 linear" bare "$work/bare" linear 1280 960
  measure "ironbars nearest (OpenGL)" Ironbars "$ironbars" --window-scale 4 --scaling nearest
  measure "bare SDL2 nearest" bare "$work/bare" nearest 1280 960
  measure "ironbars crt (OpenGL)" Ironbars "$ironbars" --window-scale 4 --scaling crt
  measure "ironbars sharp (SDL renderer)" Ironbars "$ironbars" --window-scale 4 --scaling sharp --renderer sdl
  measure "ironbars nearest (SDL renderer)" Ironbars "$ironbars" --window-scale 4 --scaling nearest --renderer sdl
done
# One line a name, in the order first measured: the median and the range.
awk -F'|' '
  !($1 in count) { order[++names] = $1 }
  { value[$1, ++count[$1]] = $2 }
  END {
    for (i = 1; i <= names; i++) {
      n = order[i]; c = count[n]
      for (a = 1; a <= c; a++) for (b = a + 1; b <= c; b++)
        if (value[n, b] + 0 < value[n, a] + 0) { t = value[n, a]; value[n, a] = value[n, b]; value[n, b] = t }
      printf "%-32s %6.1f %%   (%s-%s)\n", n, value[n, int((c + 1) / 2)], value[n, 1], value[n, c]
    }
  }' "$work/log"
