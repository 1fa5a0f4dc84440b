#!/bin/sh
# Ironbars set-up, build, run and test on Debian 12.
#
#   ./make.sh run [OPTIONS...]   install what is missing, build, run the intro
#                                (without a display: render it to ironbars.mp4)
#   ./make.sh test               install what is missing, build, run the tests
#   ./make.sh test-sanitize      the tests under AddressSanitizer + UBSan
#   ./make.sh test-tsan          the tests of threaded code under ThreadSanitizer
#   ./make.sh test-clang         build with clang and run the tests
#   ./make.sh build-release      build in Release (-O3) with gcc and with clang
#                                (its pixel loops for the x86-64 baseline only),
#                                warnings as errors, and run the tests of each
#   ./make.sh deb                build the Debian package
#                                build-deb/ironbars_VERSION_amd64.deb
#   ./make.sh valgrind           a short run with every writer under valgrind's
#                                memcheck (our buffers as FFmpeg reads them)
#   ./make.sh build              install what is missing and build
#   ./make.sh bench              build and run the benchmarks, then time the
#                                start-up and --song-wav beside openmpt123
#   ./make.sh fuzz [SECONDS]     build the libFuzzer targets with clang and run
#                                each for SECONDS (default 60)
#   ./make.sh format             format every tracked .cpp and .h file in place
#                                (clang-format, by .clang-format)
#   ./make.sh format-check       check that they are formatted, as CI does
#   ./make.sh web                build the browser page into build-web/site
#   ./make.sh serve [PORT]       serve build-web/site on http://127.0.0.1:PORT/
#                                (default 8000)
#   ./make.sh test-web           the page's tests in headless Chromium
#   ./make.sh packages [TAG...]  list the Debian packages of debian-packages.txt
#                                every command needs, and those marked TAG
#                                ("all": every one; .ci/run installs these)
#   ./make.sh help               show this list
#
# Each command first installs the packages it needs that are missing
# (through sudo when not run as root).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# packages [TAG...]: the Debian packages every command needs and those
# marked with one of the TAGs in debian-packages.txt; "all": every package.
packages() {
  sed 's/#.*//' "$here/debian-packages.txt" | awk -v want=" $* " '
    NF == 0 { next }
    NF == 1 || want ~ / all / { print $1; next }
    { for (i = 2; i <= NF; i++) if (index(want, " " $i " ") > 0) { print $1; next } }' |
    # A Node.js installed from elsewhere (such as a nodejs package that
    # carries its own npm) conflicts with Debian's npm package: where an npm
    # command is already there, it serves.
    if command -v npm >/dev/null 2>&1; then grep -v -x npm; else cat; fi
}

# install_missing [TAG...]: installs what packages TAG... lists and is missing.
install_missing() {
  missing=""
  for p in $(packages "$@"); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  [ -z "$missing" ] && return 0
  echo "make.sh: installing$missing"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# build DIR [CMAKE OPTIONS...]
build() {
  dir=$1
  shift
  # Ninja for a new tree; a tree configured by hand keeps its own generator
  # (CMake refuses to switch one).
  generator="-G Ninja"
  [ -f "$here/$dir/CMakeCache.txt" ] && generator=""
  # shellcheck disable=SC2086 # empty, or two words
  cmake -S "$here" -B "$here/$dir" $generator "$@" >/dev/null
  cmake --build "$here/$dir" -j "$jobs"
}

# clang_format OPTIONS...: clang-format over every tracked .cpp and .h file.
clang_format() {
  git -C "$here" rev-parse --is-inside-work-tree >/dev/null
  (cd "$here" && git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format "$@")
}

# check DIR [CTEST OPTIONS...]
check() {
  dir=$1
  shift
  ctest --test-dir "$here/$dir" -j "$jobs" --output-on-failure --timeout 300 "$@"
}

command=${1:-run}
[ $# -gt 0 ] && shift
case "$command" in
  run)
    install_missing
    build build
    # Where no window can be opened (exit status 3) the presentation is
    # rendered to a video instead.
    status=0
    "$here/build/ironbars" "$@" || status=$?
    if [ "$status" -eq 3 ]; then
      echo "make.sh: no display here; rendering the presentation to $PWD/ironbars.mp4 instead" >&2
      "$here/build/ironbars" --video "$PWD/ironbars.mp4" "$@"
      echo "make.sh: the presentation is in $PWD/ironbars.mp4" >&2
      exit 0
    fi
    exit "$status"
    ;;
  build)
    install_missing
    build build
    ;;
  test)
    install_missing test
    build build
    check build
    ;;
  test-sanitize)
    install_missing test
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DIRONBARS_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 check build-asan
    ;;
  test-tsan)
    install_missing test
    build build-tsan -DCMAKE_BUILD_TYPE=Debug -DIRONBARS_TSAN=ON
    # Only the code with threads (the machine's clocks, the host): the rest
    # is single-threaded and would only run slowly here.
    TSAN_OPTIONS="halt_on_error=1:suppressions=$here/tests/tsan.supp" check build-tsan -L threads
    ;;
  valgrind)
    install_missing test
    build build
    "$here/tests/cli/valgrind_check.sh" "$here/build/ironbars" "$here/build/valgrind"
    ;;
  bench)
    install_missing bench
    # A Release build of its own: build/ stays the default build, with its
    # debug information.
    build build-release -DCMAKE_BUILD_TYPE=Release
    "$here/build-release/benchmarks/ironbars_bench" "$@"
    # The whole process: the start-up and the song beside openmpt123.
    "$here/benchmarks/start_times.sh" "$here/build-release/ironbars"
    ;;
  test-clang)
    install_missing test clang
    build build-clang -DCMAKE_CXX_COMPILER=clang++
    check build-clang
    ;;
  build-release)
    install_missing test clang
    build build-release -DCMAKE_BUILD_TYPE=Release
    check build-release
    # The clang build has the baseline pixel loops alone: on a processor
    # with AVX2 the other builds run only the loops' AVX2 forms.
    build build-release-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DIRONBARS_CPU_CLONES=OFF
    check build-release-clang
    ;;
  deb)
    install_missing deb
    # Release, with Debian's hardening flags; the package is built from the
    # program alone, without the tests.
    cd "$here"
    build build-deb -DCMAKE_BUILD_TYPE=Release -DIRONBARS_BUILD_TESTS=OFF \
      -DCMAKE_CXX_FLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
      -DCMAKE_MODULE_LINKER_FLAGS="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
    (cd "$here/build-deb" && cpack -G DEB)
    ;;
  fuzz)
    install_missing clang
    seconds=${1:-60}
    build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIRONBARS_FUZZ=ON \
      -DIRONBARS_SANITIZE=ON -DIRONBARS_BUILD_TESTS=OFF -DIRONBARS_BUILD_HOST=OFF
    # What each target finds is kept for its next run outside the build
    # tree, so a fresh clone (CI's) goes on from there on the same machine:
    # $IRONBARS_FUZZ_CORPUS, else the user's cache. The committed seeds
    # (fuzz/corpus/TARGET) and dictionary (fuzz/TARGET.dict) come with it.
    corpora=${IRONBARS_FUZZ_CORPUS:-${XDG_CACHE_HOME:-$HOME/.cache}/ironbars/fuzz}
    for target in "$here"/build-fuzz/fuzz/*_fuzz; do
      name=$(basename "$target")
      corpus="$corpora/$name"
      mkdir -p "$corpus" || { corpus="$here/build-fuzz/corpus/$name"; mkdir -p "$corpus"; }
      set -- "$corpus"
      [ -d "$here/fuzz/corpus/$name" ] && set -- "$@" "$here/fuzz/corpus/$name"
      dict=
      [ -f "$here/fuzz/$name.dict" ] && dict="-dict=$here/fuzz/$name.dict"
      echo "make.sh: fuzzing $name for $seconds s (corpus $corpus)"
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=0 \
        "$target" -max_total_time="$seconds" -print_final_stats=1 $dict "$@"
    done
    ;;
  format)
    install_missing format
    clang_format -i
    ;;
  format-check)
    install_missing format
    clang_format --dry-run --Werror
    ;;
  # --- the browser page -------------------------------------------------
  web)
    install_missing web
    # Debian's emscripten finds its Node modules there.
    export NODE_PATH=/usr/share/nodejs
    emcmake cmake -S "$here" -B "$here/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release -DIRONBARS_BUILD_WEB=ON \
      -DIRONBARS_BUILD_HOST=OFF -DIRONBARS_BUILD_TESTS=OFF >/dev/null
    cmake --build "$here/build-web" -j "$jobs"
    ;;
  serve)
    install_missing web
    node "$here/web/serve.mjs" "$here/build-web/site" "${1:-8000}"
    ;;
  test-web)
    "$0" web
    # playwright-core from npm, as package-lock.json pins it, in the build
    # tree; it drives Debian's Chromium, no browser is downloaded.
    mkdir -p "$here/build-web/npm"
    cp "$here/package.json" "$here/package-lock.json" "$here/build-web/npm/"
    (cd "$here/build-web/npm" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --silent)
    node "$here/web/browser_test.mjs" "$here/build-web/site" "$here/tests/golden/presentation.trace" \
      "$here/build-web/screenshots" "$here/build-web/npm"
    ;;
  # --- end of the browser page ---------------------------------------------
  packages)
    packages "$@"
    ;;
  help | -h | --help)
    # The commands as this file's opening comment lists them.
    sed -n '4,/^$/{/^#/!q;s/^# \{0,1\}//;p}' "$0"
    ;;
  *)
    echo "usage: ./make.sh run [OPTIONS...] | build | test | test-sanitize | test-tsan | test-clang | build-release | deb | valgrind | bench | fuzz [SECONDS] | format | format-check | web | serve [PORT] | test-web | packages [TAG...] | help" >&2
    exit 2
    ;;
esac
