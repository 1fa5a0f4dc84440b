#include "host/media.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "host/options.h"
#include "host/video_writer.h"

#ifndef IRONBARS_MEDIA_BUILD
#error "IRONBARS_MEDIA_BUILD names the build the module and the program come from"
#endif

namespace ironbars::host {

bool NeedsMedia(const Options& options) { return !options.offline || options.videoFile.has_value(); }

std::string MediaModule::Load() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "cannot find the program's own directory: " + error.message();
  const std::filesystem::path here = program.parent_path();
  const std::filesystem::path besides = here / kMediaModuleName;
  const std::filesystem::path installed = (here / kMediaModuleInstalledDir / kMediaModuleName).lexically_normal();
  for (const std::filesystem::path& place : {besides, installed}) {
    if (std::filesystem::exists(place, error)) return LoadFrom(place.string());
  }
  return "the window and video module is missing: no " + besides.string() + " nor " + installed.string();
}

std::string MediaModule::LoadFrom(const std::string& path) {
  const std::string says = "cannot load the window and video module " + path + ": ";
  // Every symbol bound now: a module that cannot run fails here, before any
  // work, not halfway through it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return says + dlerror();
  void* entry = dlsym(handle, kIronbarsMediaEntry);
  if (entry == nullptr) {
    const std::string why = dlerror();
    dlclose(handle);
    return says + why;
  }
  using Entry = const IronbarsMediaTable* (*)(uint32_t);
  const IronbarsMediaTable* table = reinterpret_cast<Entry>(entry)(kIronbarsMediaAbi);
  if (table == nullptr || table->abi != kIronbarsMediaAbi || std::string(table->build) != IRONBARS_MEDIA_BUILD ||
      table->optionsSize != sizeof(Options) || table->settingsSize != sizeof(VideoSettings)) {
    dlclose(handle);
    return says + "it is from another build of the program (this is " IRONBARS_MEDIA_BUILD ")";
  }
  table_ = table;
  return "";
}

ModuleVideo::ModuleVideo(const MediaModule* module) {
  if (module == nullptr) return;
  table_ = &module->table();
  video_ = table_->videoNew();
}

ModuleVideo::~ModuleVideo() {
  if (video_ != nullptr) table_->videoDelete(video_);
}

std::string ModuleVideo::Open(ByteSink& sink, VideoContainer container, const VideoSettings& settings,
                              ByteReadBack* readBack) {
  std::string error;
  table_->videoOpen(video_, &sink, static_cast<int>(container), &settings, readBack, &error);
  return error;
}

std::string ModuleVideo::Finish() {
  std::string error;
  table_->videoFinish(video_, &error);
  return error;
}

void ModuleVideo::SetMachine(platform::Pc* pc) {
  if (video_ != nullptr) table_->videoSetMachine(video_, pc);
}

platform::DisplaySink* ModuleVideo::pictureSink() { return table_->videoPictureSink(video_); }
platform::AudioSink* ModuleVideo::soundSink() { return table_->videoSoundSink(video_); }
uint64_t ModuleVideo::frames() const { return table_->videoFrames(video_); }
uint64_t ModuleVideo::pictures() const { return table_->videoPictures(video_); }

}  // namespace ironbars::host
