#pragma once
// Which codecs each container gets. The container comes from --video FILE's
// extension or from --video-format NAME (for a name without one, such as a
// pipe); it is one single-file container we know, never a guess of
// FFmpeg's, so that FILE is only ever a file name.
//
//   .mp4 .mov   H.264 + AAC        lossless: H.264 RGB (High 4:4:4) + AAC
//   .mkv        H.264 + AAC        lossless: FFV1 + FLAC
//   .webm       VP9 + Opus         lossless: VP9 RGB + Opus
//   .gif        the palette pictures themselves, no sound

#include <optional>
#include <string>
#include <string_view>

namespace ironbars::host {

enum class VideoContainer { kMp4, kMov, kMatroska, kWebm, kGif };
enum class VideoChroma { k420, k444 };
enum class VideoQuality { kHigh, kLossless };

// How the pictures reach the encoder.
enum class PictureLayout {
  kYCbCr420,  // planar Y'CbCr, chroma halved both ways (yuv420p)
  kYCbCr444,  // planar Y'CbCr (yuv444p)
  kBgr0,      // packed B, G, R and a spare byte (bgr0)
  kGbrp,      // planar G, B, R (gbrp)
  kIndexed,   // palette indices and the palette (pal8)
};

struct VideoEncoding {
  std::string_view muxer;         // FFmpeg's muxer (none for GIF, which is ours)
  std::string_view videoEncoder;  // FFmpeg's encoder
  PictureLayout layout;
  std::string_view audioEncoder;  // empty: no sound
  bool lossless;
};

// The container a --video-format NAME names: mp4, mov, mkv (or matroska),
// webm, gif.
std::optional<VideoContainer> ContainerNamed(std::string_view name);
// The container FILE's extension names (any case); "-" (standard output)
// is Matroska, which streams.
std::optional<VideoContainer> ContainerOfFile(std::string_view file);
// "mp4, mov, mkv, webm or gif" (each after `prefix`, such as "."): for
// messages.
std::string SupportedContainers(std::string_view prefix = "");
std::string_view ContainerName(VideoContainer container);

VideoEncoding EncodingFor(VideoContainer container, VideoChroma chroma, VideoQuality quality);

}  // namespace ironbars::host
