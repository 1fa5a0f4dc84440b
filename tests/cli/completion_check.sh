#!/bin/bash
# completion_check.sh SCRIPT DIR: the bash completion made from the option
# table offers the options, each option's files, directories or choices, and
# nothing after a lone -- (the intro's own words).
set -u
script=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir/frames-out" && touch "$dir/film.mp4"
cd "$dir" || exit 1
# complete-like stubs for what bash's own completion machinery provides.
compopt() { :; }
# shellcheck source=/dev/null
source "$script"
status=0
# expect "WORDS..." EXPECTED: completes the last word of WORDS.
expect() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _ironbars
  local got="${COMPREPLY[*]}"
  if [[ $got != "$2" ]]; then
    echo "'$1': got '$got', expected '$2'"
    status=1
  fi
}
expect "ironbars --vi" "--video --video-size --video-fps --video-format --video-chroma --video-quality"
expect "ironbars -" "$(sed -n "s/.*compgen -W '\(-h .*\)' -- .*/\1/p" "$script")"
expect "ironbars --scaling " "sharp nearest crt"
expect "ironbars --video-fps n" "native"
expect "ironbars --frames fr" "frames-out"
expect "ironbars --video fi" "film.mp4"
expect "ironbars --window-scale " ""
expect "ironbars -- --vi" ""
expect "ironbars nomusic --fu" "--fullscreen"
exit $status
