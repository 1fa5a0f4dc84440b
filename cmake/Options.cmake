# Compiler options shared by every target of the project: warnings are errors
# with g++ and clang alike, and the sanitizer builds add their flags here.

set(IRONBARS_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough -Werror)

# The instruction set the code is compiled for. Empty: the compiler's own
# default, which on Debian's x86-64 compilers is the x86-64 baseline (SSE2,
# no AVX2); the fast pixel loops are plain C++ that the compilers vectorize
# for whatever this allows, with the same results on every one. For example
# -DIRONBARS_MARCH=native measures what the build machine's wider vectors
# give, -DIRONBARS_MARCH=x86-64 pins the baseline.
set(IRONBARS_MARCH "" CACHE STRING "The -march= value for every target (empty: the compiler's default)")
if(IRONBARS_MARCH)
  add_compile_options(-march=${IRONBARS_MARCH})
endif()

# The pixel loops marked IRONBARS_WIDENING_LOOP (raster/pixel_loops.h) are
# built for the baseline and for AVX2, the loader choosing by the processor.
# OFF leaves the baseline alone: one of the test builds runs so, since on a
# processor with AVX2 the other form is never run.
# The choice is made by a resolver the dynamic loader calls while it
# relocates the program, before ThreadSanitizer's and the fuzzer's runtimes
# are set up: instrumented by them it crashes, so those builds have the
# baseline alone.
option(IRONBARS_CPU_CLONES "Build the widening pixel loops for AVX2 as well, chosen at load time" ON)
if(IRONBARS_CPU_CLONES AND NOT IRONBARS_TSAN AND NOT IRONBARS_FUZZ)
  add_compile_definitions(IRONBARS_CPU_CLONES)
endif()

# The default build, RelWithDebInfo, is what `./make.sh run` and the tests
# use: at CMake's -O2 g++ 12 leaves the pixel and sample loops scalar (its
# cheap cost model turns down the lane groups), which doubles a model frame's
# instructions. -O3 vectorizes them as the Release build does, and keeps the
# debug information.
string(REPLACE "-O2" "-O3" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")

if(IRONBARS_SANITIZE AND IRONBARS_TSAN)
  message(FATAL_ERROR "IRONBARS_SANITIZE and IRONBARS_TSAN cannot be combined")
endif()
# The sanitizer builds are Debug builds for their line-exact reports, but at
# -O0 the whole-presentation tests run for minutes under ASan and TSan; -O1
# (the sanitizers' own advice) keeps the reports and runs them several times
# faster.
if((IRONBARS_SANITIZE OR IRONBARS_TSAN) AND CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_options(-O1)
  # GCC 12 to 14 under the sanitizers at -O1 warn that <regex>'s own
  # std::function members "may be used uninitialized" (GCC bug 105616); the
  # plain builds keep the warning for our code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
if(IRONBARS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(IRONBARS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "IRONBARS_FUZZ needs clang")
  endif()
  # Coverage for the fuzzer in every library it links.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(IRONBARS_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# ironbars_library(NAME SOURCES... [DEPS ...]): one library per folder, with
# the project's warnings and the repository root on the include path.
function(ironbars_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # Position-independent: the window and video module (host/) carries them
  # too. Calls inside them stay direct as in the program (no interposition).
  if(NOT IRONBARS_BUILD_WEB)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    endif()
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${IRONBARS_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

function(ironbars_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${IRONBARS_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
endfunction()

# The browser build's pixel loops in WebAssembly's 128-bit SIMD: every
# browser the page supports (its AudioWorklet needs one from 2020 on) runs
# it, and the loops give the same bytes with or without vectors.
if(EMSCRIPTEN)
  add_compile_options(-msimd128)
  add_link_options(-msimd128)
endif()
