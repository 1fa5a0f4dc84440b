#pragma once
// The program's side of the window and video module (host/media_abi.h):
// found beside the program (the build tree) or in ../lib/ironbars from it
// (the installed program, /usr/lib/ironbars), loaded once a run needs it,
// and the video writer it holds, as the offline run drives it.

#include <cstdint>
#include <string>

#include "host/media_abi.h"
#include "host/video_formats.h"

namespace ironbars::host {

// The module's file name, and where it is looked for, relative to the
// directory the program's executable is in.
inline constexpr const char* kMediaModuleName = "ironbars-media.so";
inline constexpr const char* kMediaModuleInstalledDir = "../lib/ironbars";

// Whether a run with these options needs the module: the live window or
// --video. The one-shot commands (--help, --export-mod, --song-wav...) never
// ask: they have gone before a run starts.
[[nodiscard]] bool NeedsMedia(const Options& options);

class MediaModule {
 public:
  MediaModule() = default;
  MediaModule(const MediaModule&) = delete;
  MediaModule& operator=(const MediaModule&) = delete;
  // The module stays loaded to the end of the process: SDL's and FFmpeg's
  // threads and handlers may outlive whatever the program holds of them.
  ~MediaModule() = default;

  // Loads the module from the first place that has it: "" or one line that
  // says why it cannot be had (missing, no whole library for this machine,
  // unloadable, from another build).
  [[nodiscard]] std::string Load();
  // The same from one file, as Load does for each place.
  [[nodiscard]] std::string LoadFrom(const std::string& path);
  const IronbarsMediaTable& table() const { return *table_; }

 private:
  const IronbarsMediaTable* table_ = nullptr;
};

// The video writer of --video, in the module.
class ModuleVideo {
 public:
  explicit ModuleVideo(const MediaModule* module);
  ~ModuleVideo();
  ModuleVideo(const ModuleVideo&) = delete;
  ModuleVideo& operator=(const ModuleVideo&) = delete;

  [[nodiscard]] std::string Open(ByteSink& sink, VideoContainer container, const VideoSettings& settings,
                                 ByteReadBack* readBack);
  [[nodiscard]] std::string Finish();
  void SetMachine(platform::Pc* pc);
  platform::DisplaySink* pictureSink();
  platform::AudioSink* soundSink();
  uint64_t frames() const;
  uint64_t pictures() const;

 private:
  const IronbarsMediaTable* table_ = nullptr;
  IronbarsVideo* video_ = nullptr;
};

}  // namespace ironbars::host
