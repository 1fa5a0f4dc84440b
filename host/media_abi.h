#pragma once
// The boundary between the program and its window and video module
// (ironbars-media.so): everything that links SDL2 or FFmpeg is built into
// the module, and the program loads it with dlopen only for a run that needs
// it (the live window, --video), so that every other command starts without
// those libraries. The module exports one C function, which hands out this
// table of C functions.
//
// The objects the functions take are the program's own C++ types. That is
// safe because the module and the program come from one build, which the
// table proves before anything is called: the same ABI number, the same
// build stamp (version and compiler), and the same sizes of the structures
// that cross. A table that differs in any of them is refused.

#include <cstdint>
#include <string>

namespace ironbars::platform {
class AudioSink;
class DisplaySink;
class Pc;
}  // namespace ironbars::platform

namespace ironbars::host {
struct Options;
struct VideoSettings;
class ByteSink;
class ByteReadBack;
}  // namespace ironbars::host

extern "C" {

// A video writer of the module's, opaque to the program.
struct IronbarsVideo;

// Raised whenever the table below or what its functions take changes.
inline constexpr uint32_t kIronbarsMediaAbi = 1;

struct IronbarsMediaTable {
  uint32_t abi;
  const char* build;      // the build stamp of the module (IRONBARS_MEDIA_BUILD)
  uint32_t optionsSize;   // sizeof(ironbars::host::Options)
  uint32_t settingsSize;  // sizeof(ironbars::host::VideoSettings)

  // FFmpeg's own messages: dropped, or with --verbose shown on stderr.
  void (*routeLibraryLog)(int verbose);
  // The live window: the presentation from the options, to its exit status.
  // Exceptions end here: an escaping one is an internal error, said on
  // stderr.
  int (*runLive)(const ironbars::host::Options* options);

  // The video writer of --video (host/video_writer.h says what each does).
  IronbarsVideo* (*videoNew)(void);
  void (*videoDelete)(IronbarsVideo* video);
  ironbars::platform::DisplaySink* (*videoPictureSink)(IronbarsVideo* video);
  ironbars::platform::AudioSink* (*videoSoundSink)(IronbarsVideo* video);
  // "" or why not, into *error.
  void (*videoOpen)(IronbarsVideo* video, ironbars::host::ByteSink* sink, int container,
                    const ironbars::host::VideoSettings* settings, ironbars::host::ByteReadBack* readBack,
                    std::string* error);
  void (*videoFinish)(IronbarsVideo* video, std::string* error);
  void (*videoSetMachine)(IronbarsVideo* video, ironbars::platform::Pc* pc);
  uint64_t (*videoFrames)(const IronbarsVideo* video);
  uint64_t (*videoPictures)(const IronbarsVideo* video);
};

// The module's one exported symbol: its table, or null when it was built
// for another ABI than `abi`.
const IronbarsMediaTable* ironbars_media_table(uint32_t abi);

}  // extern "C"

// The name of the exported symbol, for dlsym.
inline constexpr const char* kIronbarsMediaEntry = "ironbars_media_table";
