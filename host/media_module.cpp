// The window and video module's entry: the table of host/media_abi.h over
// the live front end and the video writer, with FFmpeg's log callback.
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <string_view>

#include "host/media_abi.h"
#include "host/options.h"
#include "host/session.h"
#include "host/video_writer.h"

extern "C" {
#include <libavutil/log.h>
}

#ifndef IRONBARS_MEDIA_BUILD
#error "IRONBARS_MEDIA_BUILD names the build the module and the program come from"
#endif

// Gives the opaque handle its body: the program only passes the pointer back. The sinks handed out
// below are the writer inside it, so they are valid only until VideoDelete.
struct IronbarsVideo {
  ironbars::host::VideoWriter writer;
};

namespace {

using namespace ironbars;

// FFmpeg's default callback prints to stderr, so silence takes a callback that does nothing.
void DropLibraryLine(void*, int, const char*, va_list) {}

void ShowLibraryLine(void* context, int level, const char* format, va_list arguments) {
  // FFmpeg's levels grow with detail: a warning (24) passes the limit of 32, a verbose line (40)
  // does not.
  if (level > AV_LOG_INFO) return;  // the debugging levels stay quiet even so
  char line[1024];
  // Set afresh for each call, so every message asks for its prefix, even one that continues a
  // line.
  int printPrefix = 1;
  av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
  std::fprintf(stderr, "ironbars: ffmpeg: %s", line);
  const std::string_view text(line);
  // A message cut to the buffer loses its newline, and a partial one never had it; either way the
  // next message starts on its own line.
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
}

void RouteLibraryLog(int verbose) { av_log_set_callback(verbose != 0 ? &ShowLibraryLine : &DropLibraryLine); }

// The exception is caught on this side, so none has to cross the C table to the program.
int RunLive(const host::Options* options) {
  return host::RunReportingInternalErrors([options] { return host::RunLive(*options); }, std::cerr);
}

// Created and deleted through the table, so allocation and release both happen in the module.
IronbarsVideo* VideoNew() { return new IronbarsVideo; }
void VideoDelete(IronbarsVideo* video) { delete video; }
platform::DisplaySink* VideoPictureSink(IronbarsVideo* video) { return &video->writer; }
platform::AudioSink* VideoSoundSink(IronbarsVideo* video) { return &video->writer; }

// The container crosses as an int and is cast back unchecked, so it must come from a
// VideoContainer. `sink` and `settings` are dereferenced and must not be null; `readBack` is null
// for a stream.
void VideoOpen(IronbarsVideo* video, host::ByteSink* sink, int container, const host::VideoSettings* settings,
               host::ByteReadBack* readBack, std::string* error) {
  *error = video->writer.Open(*sink, static_cast<host::VideoContainer>(container), *settings, readBack);
}

void VideoFinish(IronbarsVideo* video, std::string* error) { *error = video->writer.Finish(); }
void VideoSetMachine(IronbarsVideo* video, platform::Pc* pc) { video->writer.SetMachine(pc); }
uint64_t VideoFrames(const IronbarsVideo* video) { return video->writer.frames(); }
uint64_t VideoPictures(const IronbarsVideo* video) { return video->writer.pictures(); }

// The sizes are those this module was compiled with; the loader compares them with its own before
// it calls any function here.
constexpr IronbarsMediaTable kTable{
    .abi = kIronbarsMediaAbi,
    .build = IRONBARS_MEDIA_BUILD,
    .optionsSize = sizeof(host::Options),
    .settingsSize = sizeof(host::VideoSettings),
    .routeLibraryLog = &RouteLibraryLog,
    .runLive = &RunLive,
    .videoNew = &VideoNew,
    .videoDelete = &VideoDelete,
    .videoPictureSink = &VideoPictureSink,
    .videoSoundSink = &VideoSoundSink,
    .videoOpen = &VideoOpen,
    .videoFinish = &VideoFinish,
    .videoSetMachine = &VideoSetMachine,
    .videoFrames = &VideoFrames,
    .videoPictures = &VideoPictures,
};

}  // namespace

// C linkage keeps the name exactly as dlsym looks it up, and default visibility exports it even
// when the build hides symbols.
extern "C" __attribute__((visibility("default"))) const IronbarsMediaTable* ironbars_media_table(uint32_t abi) {
  return abi == kIronbarsMediaAbi ? &kTable : nullptr;
}
