# Shared by the output checks (sourced): how each kind of output is checked
# afterwards, and how a check waits for a sign of progress.

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
failures=0

# wav_ok FILE [FRAMES]: a WAV whose header tells its length: the sizes match
# the file (or, from a stream, say "to the end"), FRAMES frames when given.
wav_ok() {
  [ -f "$1" ] || { echo "no WAV $1"; return 1; }
  size=$(wc -c <"$1")
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
  [ "$(head -c 4 "$1")" = RIFF ] || { echo "$1 is no RIFF file"; return 1; }
  if [ "$data" -ne 4294967295 ] && { [ "$riff" -ne $((size - 8)) ] || [ "$data" -ne $((size - 44)) ]; }; then
    echo "$1: header says $riff and $data bytes for a file of $size"; return 1
  fi
  if [ -n "${2:-}" ] && [ $((size - 44)) -ne $(($2 * 4)) ]; then echo "$1: $(((size - 44) / 4)) frames, not $2"; return 1; fi
  if command -v ffprobe >/dev/null 2>&1; then
    ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$1" | grep -q pcm_s16le || { echo "ffprobe: $1"; return 1; }
  fi
}

# frames_ok DIR: every frame a valid PNG (pngcheck where installed).
frames_ok() {
  ls "$1" | grep -q '^frame-[0-9]*\.png$' || { echo "no frames in $1"; return 1; }
  if command -v pngcheck >/dev/null 2>&1; then
    pngcheck -q "$1"/frame-*.png >/dev/null || { pngcheck -q "$1"/frame-*.png | head -3; return 1; }
  fi
}

# trace_ok FILE: whole lines TICK VOICE REG VALUE, the last one ended.
trace_ok() {
  [ -f "$1" ] || { echo "no trace $1"; return 1; }
  [ ! -s "$1" ] || [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] || { echo "$1 ends mid-line"; return 1; }
  ! grep -qv '^[0-9]* [-0-9]* [0-9A-F][0-9A-F] [0-9A-F][0-9A-F][0-9A-F][0-9A-F]$' "$1" || { echo "a broken line in $1"; return 1; }
}

# video_ok FILE: ffprobe finds a video and an audio stream.
video_ok() {
  probe=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$1" 2>&1 | sort | tr '\n' ' ')
  [ "$probe" = "audio video " ] || { echo "ffprobe $1: $probe"; return 1; }
}

# no_temporaries DIR...: nothing of ours left half-written.
no_temporaries() {
  for d in "$@"; do
    if ls -A "$d" 2>/dev/null | grep -q '\.ironbars-'; then echo "a temporary was left in $d: $(ls -A "$d")"; return 1; fi
  done
}

# wait_for PID CONDITION...: polls CONDITION (a command) until it holds;
# fails when PID has ended first or after 60 s.
wait_for() {
  pid=$1
  shift
  polls=0
  until "$@"; do
    if [ ! -e "/proc/$pid/stat" ] || grep -q '^[0-9]* ([^)]*) Z' "/proc/$pid/stat"; then echo "ended before: $*"; return 1; fi
    polls=$((polls + 1))
    [ "$polls" -lt 6000 ] || { echo "timed out waiting for: $*"; return 1; }
    sleep 0.01
  done
}

# no_reader COMMAND...: runs COMMAND with standard output a pipe whose
# reader has already gone (a pipeline's end that exited first).
no_reader() { perl -e 'pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die; exec @ARGV or die' "$@"; }

# bigger_than FILE BYTES
bigger_than() { [ -f "$1" ] && [ "$(wc -c <"$1")" -gt "$2" ]; }
