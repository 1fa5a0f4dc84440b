#include "host/media.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/options.h"
#include "host/video_writer.h"

#ifndef IRONBARS_MEDIA_BUILD
#error "IRONBARS_MEDIA_BUILD names the build the module and the program come from"
#endif

namespace ironbars::host {

namespace {

#if defined(__x86_64__)
constexpr uint16_t kElfMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kElfMachine = EM_AARCH64;
#else
#error "kElfMachine: this machine's ELF e_machine"
#endif
constexpr unsigned char kElfByteOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// `size` bytes at `offset` of the file, all of them: "" or why not.
std::string ReadAt(int fd, void* into, size_t size, off_t offset) {
  auto* bytes = static_cast<unsigned char*>(into);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::string("cannot read it: ") + std::strerror(errno);
    if (got == 0) return "it was cut short while it was read";
    bytes += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return "";
}

// Whether the open file is a whole shared library for this machine: "" or
// why not. dlopen maps each loadable segment from the file as its program
// header places it and trusts the file to hold it; a segment that reaches
// past a cut-short file is a page that faults with SIGBUS when touched,
// halfway through the loading.
std::string CheckSharedLibrary(int fd) {
  struct stat file {};
  if (fstat(fd, &file) != 0) return std::string("cannot read it: ") + std::strerror(errno);
  if (!S_ISREG(file.st_mode)) return "it is not a regular file";
  const auto size = static_cast<uint64_t>(file.st_size);
  Elf64_Ehdr header{};
  if (size < sizeof header) return "it is not a shared library (no ELF header)";
  if (std::string error = ReadAt(fd, &header, sizeof header, 0); !error.empty()) return error;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "it is not a shared library (no ELF header)";
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != kElfByteOrder ||
      header.e_machine != kElfMachine) {
    return "it is a shared library for another machine";
  }
  if (header.e_type != ET_DYN) return "it is an ELF file but not a shared library";
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0) return "its ELF program headers are malformed";
  const uint64_t headersSize = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (header.e_phoff > size || headersSize > size - header.e_phoff) {
    return "it is cut short: " + std::to_string(size) + " bytes, without its program headers";
  }
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (std::string error = ReadAt(fd, segments.data(), headersSize, static_cast<off_t>(header.e_phoff));
      !error.empty()) {
    return error;
  }
  uint64_t end = 0;
  for (const Elf64_Phdr& segment : segments) {
    if (segment.p_type != PT_LOAD) continue;
    if (segment.p_filesz > UINT64_MAX - segment.p_offset) return "its ELF program headers are malformed";
    end = std::max(end, segment.p_offset + segment.p_filesz);
  }
  if (end > size) {
    return "it is cut short: " + std::to_string(size) + " bytes, its segments need " + std::to_string(end);
  }
  return "";
}

// dlerror's text without the name dlopen was given, which the message names
// already.
std::string WithoutName(std::string text, const std::string& name) {
  if (text.starts_with(name + ": ")) text.erase(0, name.size() + 2);
  return text;
}

}  // namespace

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
  // The file is opened once, checked, and loaded through that descriptor:
  // what is checked is what is loaded, even if the name is given another
  // file meanwhile. (O_NONBLOCK: a FIFO in its place is refused, not waited
  // for.)
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  void* handle = nullptr;
  const auto refuse = [&](const std::string& why) {
    if (handle != nullptr) dlclose(handle);
    if (fd >= 0) close(fd);
    return "cannot load the window and video module " + path + ": " + why;
  };
  if (fd < 0) return refuse(std::strerror(errno));
  if (const std::string why = CheckSharedLibrary(fd); !why.empty()) return refuse(why);
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  // Every symbol bound now: a module that cannot run fails here, before any
  // work, not halfway through it.
  handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return refuse(WithoutName(dlerror(), name));
  void* entry = dlsym(handle, kIronbarsMediaEntry);
  if (entry == nullptr) return refuse(WithoutName(dlerror(), name));
  using Entry = const IronbarsMediaTable* (*)(uint32_t);
  const IronbarsMediaTable* table = reinterpret_cast<Entry>(entry)(kIronbarsMediaAbi);
  if (table == nullptr || table->abi != kIronbarsMediaAbi || std::string(table->build) != IRONBARS_MEDIA_BUILD ||
      table->optionsSize != sizeof(Options) || table->settingsSize != sizeof(VideoSettings)) {
    return refuse("it is from another build of the program (this is " IRONBARS_MEDIA_BUILD ")");
  }
  // The descriptor stays open as long as the module is loaded, to the end
  // of the process: the name the loader knows the module by, through which
  // a sanitizer's report reads its symbols, stays this file.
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
