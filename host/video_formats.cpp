/*
 * Maps a container's name or a file's extension to one of five containers, and a container with
 * its chroma and quality to the muxer, encoders and picture layout. One table serves the lookups
 * both ways and the list for messages, while EncodingFor has a switch of its own, so a new
 * container needs an entry in both. Nothing here keeps state, and an unknown name or extension
 * gives an empty optional, not a default.
 */
#include "host/video_formats.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ironbars::host {

namespace {

struct Known {
  VideoContainer container;
  std::string_view name;  // the --video-format name and the file extension
};

// Messages list the containers in this order.
constexpr std::array<Known, 5> kContainers{{
    {VideoContainer::kMp4, "mp4"},
    {VideoContainer::kMov, "mov"},
    {VideoContainer::kMatroska, "mkv"},
    {VideoContainer::kWebm, "webm"},
    {VideoContainer::kGif, "gif"},
}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values other than EOF, so each char goes in as unsigned.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::optional<VideoContainer> ContainerNamed(std::string_view name) {
  const std::string lower = Lower(name);
  // This alias is not in the table, so messages don't list it and film.matroska has no known
  // extension.
  if (lower == "matroska") return VideoContainer::kMatroska;
  for (const Known& known : kContainers) {
    if (known.name == lower) return known.container;
  }
  return std::nullopt;
}

std::optional<VideoContainer> ContainerOfFile(std::string_view file) {
  if (file == "-") return VideoContainer::kMatroska;
  const size_t slash = file.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  // Only the last path component counts: out.mp4/film has no extension, and neither has .mp4,
  // whose only dot leads the name.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = Lower(base.substr(dot + 1));
  for (const Known& known : kContainers) {
    if (known.name == extension) return known.container;
  }
  return std::nullopt;
}

std::string SupportedContainers(std::string_view prefix) {
  std::string list;
  for (size_t i = 0; i < kContainers.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == kContainers.size() ? " or " : ", ") + std::string(prefix);
    list += kContainers[i].name;
  }
  return list;
}

std::string_view ContainerName(VideoContainer container) {
  for (const Known& known : kContainers) {
    if (known.container == container) return known.name;
  }
  return "?";
}

VideoEncoding EncodingFor(VideoContainer container, VideoChroma chroma, VideoQuality quality) {
  const bool lossless = quality == VideoQuality::kLossless;
  // Used by the lossy encodings alone; lossless ones carry RGB and GIF carries indices, whatever
  // chroma was asked for.
  const PictureLayout ycbcr = chroma == VideoChroma::k444 ? PictureLayout::kYCbCr444 : PictureLayout::kYCbCr420;
  switch (container) {
    case VideoContainer::kMp4:
    case VideoContainer::kMov: {
      const std::string_view muxer = container == VideoContainer::kMp4 ? "mp4" : "mov";
      // Lossless speaks of the pictures here: the sound is still AAC.
      if (lossless) return {muxer, "libx264rgb", PictureLayout::kBgr0, "aac", true};
      return {muxer, "libx264", ycbcr, "aac", false};
    }
    case VideoContainer::kMatroska:
      if (lossless) return {"matroska", "ffv1", PictureLayout::kBgr0, "flac", true};
      return {"matroska", "libx264", ycbcr, "aac", false};
    case VideoContainer::kWebm:
      return {"webm", "libvpx-vp9", lossless ? PictureLayout::kGbrp : ycbcr, "libopus", lossless};
    case VideoContainer::kGif:
      return {"", "", PictureLayout::kIndexed, "", true};  // our own writer (host/gif_writer.h)
  }
  return {"matroska", "libx264", ycbcr, "aac", false};
}

}  // namespace ironbars::host
