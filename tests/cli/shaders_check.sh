#!/bin/sh
# shaders_check.sh SHADER_DIR: every shader compiles as GLSL ES 1.00 (what
# WebGL 1 accepts) and as GLSL 1.20 (OpenGL 2.1), with each set of defines
# the presenter puts in front (host/gl_presenter.cpp's ShaderPreamble).
# Skipped (77) without glslangValidator.
command -v glslangValidator >/dev/null 2>&1 || { echo "no glslangValidator: skipped"; exit 77; }
dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for shader in "$dir"/*.vert "$dir"/*.frag; do
  stage=${shader##*.}
  for scaling in SCALING_NEAREST SCALING_SHARP SCALING_CRT; do
    for whole in "" "#define SHARP_WHOLE_X 1" "#define SHARP_WHOLE_Y 1" "#define SHARP_WHOLE_X 1
#define SHARP_WHOLE_Y 1"; do
      for version in "#version 100" "#version 120
#define lowp
#define mediump
#define highp"; do
        printf '%s\n#define %s 1\n%s\n' "$version" "$scaling" "$whole" | cat - "$shader" >"$work/shader.$stage"
        if ! glslangValidator -S "$stage" "$work/shader.$stage" >"$work/log" 2>&1; then
          echo "$(basename "$shader") does not compile with: $version / $scaling $whole"
          cat "$work/log"
          status=1
        fi
      done
    done
  done
done
exit $status
