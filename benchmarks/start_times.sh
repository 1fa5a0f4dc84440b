#!/bin/bash
# start_times.sh [IRONBARS [REPETITIONS [BEFORE]]]: whole-process timings, side by
# side in one run. The start-up alone (`--version`) against `openmpt123
# --version`, and our `--song-wav` of the first pass against `openmpt123
# --render` of our own module export (the same song and length). Each
# command runs REPETITIONS times (default 21) after one round that is not
# counted (it brings the programs and the module into the page cache),
# interleaved so that both see the same load, with the order turned round
# every round. Both renders write a fresh file in the same directory on the
# same disk, each after a sync of that disk, so that neither pays for the
# other's writeback. The best and the median wall time are printed, then
# the ratios: of the best, of the medians, and the median of each round's
# own ratio, which a load that changes from round to round moves least; and
# what the start-up loads (shared libraries, resident memory). BEFORE,
# another build of the program, has its --song-wav timed in the same
# interleaved runs, for a change's before and after.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
ironbars=${1:-$here/build/ironbars}
repetitions=${2:-21}
before=${3:-}
command -v openmpt123 >/dev/null || { echo "start_times.sh: needs openmpt123" >&2; exit 2; }

dir=$(mktemp -d /tmp/ironbars-start-times-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$ironbars" --export-mod "$dir/song.mod" >/dev/null

# Wall seconds of one run of the command, with its output thrown away.
seconds_of() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  echo "$end $start" | awk '{ printf "%.4f\n", $1 - $2 }'
}

declare -A times
names=(song openmpt version openmpt_version)
[ -n "$before" ] && names+=(before)
# One timed run of NAME: its file fresh and the disk synced first, neither
# of which is timed.
run() {
  local name=$1
  case $name in
    song) rm -f "$dir/ours.wav"; sync -f "$dir"
      times[song]+="$(seconds_of "$ironbars" --song-wav "$dir/ours.wav") " ;;
    openmpt) rm -f "$dir/song.mod.wav"; sync -f "$dir"
      times[openmpt]+="$(seconds_of openmpt123 --quiet --render --force --subsong 0 --samplerate 44100 "$dir/song.mod") " ;;
    before) rm -f "$dir/before.wav"; sync -f "$dir"
      times[before]+="$(seconds_of "$before" --song-wav "$dir/before.wav") " ;;
    version) times[version]+="$(seconds_of "$ironbars" --version) " ;;
    openmpt_version) times[openmpt_version]+="$(seconds_of openmpt123 --version) " ;;
  esac
}
for ((i = -1; i < repetitions; ++i)); do
  order=("${names[@]}")
  # Every other round the other way round.
  if ((i % 2 != 0)); then
    order=()
    for ((k = ${#names[@]} - 1; k >= 0; --k)); do order+=("${names[k]}"); done
  fi
  for name in "${order[@]}"; do run "$name"; done
  if ((i < 0)); then
    for name in "${names[@]}"; do times[$name]=""; done
  fi
done

# best and median of a list of seconds
summary() { tr ' ' '\n' | grep . | sort -n | awk '{ t[NR] = $1 } END { printf "%.4f %.4f\n", t[1], t[int((NR + 1) / 2)] }'; }
declare -A best median
for name in "${names[@]}"; do
  read -r best[$name] median[$name] < <(echo "${times[$name]}" | summary)
done

printf '%-44s %9s %9s\n' "whole process, $repetitions runs" "best s" "median s"
printf '%-44s %9s %9s\n' "ironbars --song-wav (first pass)" "${best[song]}" "${median[song]}"
printf '%-44s %9s %9s\n' "openmpt123 --render --subsong 0 (export)" "${best[openmpt]}" "${median[openmpt]}"
printf '%-44s %9s %9s\n' "ironbars --version" "${best[version]}" "${median[version]}"
printf '%-44s %9s %9s\n' "openmpt123 --version" "${best[openmpt_version]}" "${median[openmpt_version]}"
if [ -n "$before" ]; then
  printf '%-44s %9s %9s\n' "BEFORE --song-wav (first pass)" "${best[before]}" "${median[before]}"
  awk -v sb="${best[song]}" -v sm="${median[song]}" -v bb="${best[before]}" -v bm="${median[before]}" \
    -v ob="${best[openmpt]}" -v om="${median[openmpt]}" 'BEGIN {
    printf "ratio BEFORE --song-wav / openmpt123:     best %.2f  median %.2f\n", bb / ob, bm / om
    printf "ratio --song-wav / BEFORE --song-wav:     best %.2f  median %.2f\n", sb / bb, sm / bm
  }'
fi
# The median of each round's own ratio of the song's two renders.
paired=$(paste <(echo "${times[song]}" | tr ' ' '\n' | grep .) <(echo "${times[openmpt]}" | tr ' ' '\n' | grep .) |
  awk '{ print $1 / $2 }' | sort -n | awk '{ r[NR] = $1 } END { printf "%.2f\n", r[int((NR + 1) / 2)] }')
awk -v sb="${best[song]}" -v sm="${median[song]}" -v ob="${best[openmpt]}" -v om="${median[openmpt]}" -v paired="$paired" \
  -v vb="${best[version]}" -v vm="${median[version]}" -v pb="${best[openmpt_version]}" -v pm="${median[openmpt_version]}" 'BEGIN {
  printf "ratio --song-wav / openmpt123 --render:  best %.2f  median %.2f  median of the rounds %.2f  (goal <= 0.33, at the median: %s)\n", sb / ob, sm / om, paired, (sm / om <= 0.33 ? "met" : "NOT MET")
  printf "start-up (--version) in --song-wav:      best %.0f %%  median %.0f %%\n", 100 * vb / sb, 100 * vm / sm
  printf "ratio --version / openmpt123 --version:  best %.2f  median %.2f  (goal <= 1.5, at the median: %s)\n", vb / pb, vm / pm, (vm / pm <= 1.5 ? "met" : "NOT MET")
}'
# Both renders are of the same length: what each wrote in its last round.
if command -v ffprobe >/dev/null; then
  length() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
  printf 'sound rendered: ironbars %.2f s, openmpt123 %.2f s\n' "$(length "$dir/ours.wav")" "$(length "$dir/song.mod.wav")"
fi
# What --version loads: the shared objects the dynamic loader maps (the
# program's own and every library's), and the peak resident memory.
libraries=$(LD_DEBUG=files "$ironbars" --version 2>&1 >/dev/null | grep -c 'file=.*\[0\];  needed by' || true)
resident="?"
[ -x /usr/bin/time ] && resident=$(/usr/bin/time -f %M "$ironbars" --version 2>&1 >/dev/null | tail -1)
printf 'ironbars --version loads %s shared libraries, %s KB resident at its peak\n' "$libraries" "$resident"
