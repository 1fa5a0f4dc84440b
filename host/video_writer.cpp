#include "host/video_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "host/gif_writer.h"
#include "host/video_colour.h"
#include "host/video_scaler.h"
#include "platform/text_screen.h"

namespace ironbars::host {

namespace {

constexpr AVRational kSixtyFrameTime{1, 60};
// GIF delays are whole centiseconds, and browsers stretch delays under two
// of them: at most 50 pictures a second, on a grid of 2 cs.
constexpr AVRational kGifFrameTime{1, 50};
constexpr int64_t kGifCentisecondsPerFrame = 2;
constexpr int kScreenWidth = static_cast<int>(platform::kScreenWidth);
constexpr int kScreenHeight = static_cast<int>(platform::kScreenHeight);
constexpr int kTextWidth = static_cast<int>(platform::kTextScreenWidth);
constexpr int kTextHeight = static_cast<int>(platform::kTextScreenHeight);
constexpr int kAvioBufferBytes = 1 << 16;
constexpr int kKeyFrameSeconds = 2;

// The display's own frame period in seconds, dots per frame over the dot
// clock (for VGA 359,200 / 25,175,000, 70.086 Hz), kept as that fraction
// where it fits FFmpeg's rational.
AVRational NativeFrameTime(const platform::DisplayTiming& display) {
  constexpr uint64_t kMaxTerm = std::numeric_limits<int>::max();
  if (display.dotsPerFrame <= kMaxTerm && display.dotClockHz <= kMaxTerm) {
    return {static_cast<int>(display.dotsPerFrame), static_cast<int>(display.dotClockHz)};
  }
  AVRational reduced{};
  av_reduce(&reduced.num, &reduced.den, static_cast<int64_t>(display.dotsPerFrame),
            static_cast<int64_t>(display.dotClockHz), std::numeric_limits<int>::max());
  return reduced;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

AVPixelFormat PixelFormatOf(PictureLayout layout) {
  switch (layout) {
    case PictureLayout::kYCbCr420:
      return AV_PIX_FMT_YUV420P;
    case PictureLayout::kYCbCr444:
      return AV_PIX_FMT_YUV444P;
    case PictureLayout::kBgr0:
      return AV_PIX_FMT_BGR0;
    case PictureLayout::kGbrp:
      return AV_PIX_FMT_GBRP;
    case PictureLayout::kIndexed:
      return AV_PIX_FMT_PAL8;
  }
  return AV_PIX_FMT_NONE;
}

bool IsYCbCr(PictureLayout layout) { return layout == PictureLayout::kYCbCr420 || layout == PictureLayout::kYCbCr444; }

// Encoder threads and look-ahead: every frame the encoder holds costs a
// frame's memory (at 5760x4320 some 130 MB in x264: the picture with its
// borders, its quarter-size copies and the analysis), so fewer are kept in
// flight as the frames grow: fewer frame threads, and no separate look-ahead
// thread with frames queued for it. The figures keep the peak within 300 MB
// at 1600x1200, 600 MB at 2880x2160 and 1.5 GB at 5760x4320 (measured by
// benchmarks/video_speed.sh).
struct EncoderPipeline {
  int threads;
  bool lookaheadThread;
};

EncoderPipeline PipelineFor(int width, int height) {
  const int64_t pixels = static_cast<int64_t>(width) * height;
  if (pixels <= 1600 * 1200) return {12, true};
  if (pixels <= 2880 * 2160) return {10, false};
  return {5, false};
}

// Tags the stream: BT.709 primaries and transfer; Y'CbCr in the BT.709
// matrix at limited range, chroma sited left of each pair (4:2:0); R'G'B'
// as itself, full range. Players that honour the tags (all of today's)
// show the colours the DAC made.
void TagColours(AVCodecContext* codec, PictureLayout layout) {
  if (layout == PictureLayout::kIndexed) return;  // a palette of plain 8-bit R'G'B'
  codec->color_primaries = AVCOL_PRI_BT709;
  codec->color_trc = AVCOL_TRC_BT709;
  if (IsYCbCr(layout)) {
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_range = AVCOL_RANGE_MPEG;
  } else {
    codec->colorspace = AVCOL_SPC_RGB;
    codec->color_range = AVCOL_RANGE_JPEG;
  }
  if (layout == PictureLayout::kYCbCr420) codec->chroma_sample_location = AVCHROMA_LOC_LEFT;
}

// The custom I/O: FFmpeg's muxer writes and seeks only through these.
struct ReadBackCursor {
  ByteReadBack* source = nullptr;
  int64_t position = 0;
};

int ReadBackPacket(void* opaque, uint8_t* data, int size) {
  auto* cursor = static_cast<ReadBackCursor*>(opaque);
  const int64_t n = cursor->source->ReadAt(cursor->position, {data, static_cast<size_t>(size)});
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  cursor->position += n;
  return static_cast<int>(n);
}

int64_t SeekReadBack(void* opaque, int64_t offset, int whence) {
  auto* cursor = static_cast<ReadBackCursor*>(opaque);
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      return cursor->position = offset;
    case SEEK_CUR:
      return cursor->position += offset;
    default:
      return AVERROR(ENOSYS);
  }
}

void FreeIo(AVIOContext*& io) {
  if (io == nullptr) return;
  av_freep(&io->buffer);
  avio_context_free(&io);
}

}  // namespace

struct VideoWriter::State {
  VideoSettings settings;
  VideoEncoding encoding{};
  ByteSink* sink = nullptr;
  ByteReadBack* readBack = nullptr;
  AVRational frameTime = kSixtyFrameTime;  // seconds per output frame
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* videoFrame = nullptr;
  AVFrame* audioFrame = nullptr;
  AVPacket* packet = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  std::vector<uint8_t> resampled;  // one call's samples in the encoder's format
  uint64_t samplesSent = 0;        // at the encoder's rate

  // The picture's way to the encoder from one source size: 320x200 in
  // mode 13h, 720x400 for a text screen (made when the first one comes).
  struct Scalers {
    int width = 0;
    int height = 0;
    std::optional<PlaneScaler> full;    // planes of the full size
    std::optional<PlaneScaler> chroma;  // 4:2:0 chroma, half size
    std::vector<int> nearestColumns, nearestRows;
  };
  Scalers graphicsScalers;
  Scalers textScalers;
  platform::TextPictureCache textPictures;
  // The GIF: our own writer, and the picture waiting for its delay, which
  // the next change (or the end) tells.
  std::optional<GifEncoder> gif;
  std::vector<uint8_t> gifIndices;
  PaletteColours gifColours;
  int64_t gifStart = -1;                             // the waiting picture's first frame on the 2 cs grid
  std::array<std::vector<uint8_t>, 3> sourcePlanes;  // the source's size each
  std::array<std::vector<uint8_t>, 3> scaledPlanes;  // full size, for bgr0's interleaving
  platform::Dac paletteDac{};
  bool havePalette = false;
  std::array<std::array<uint8_t, 256>, 3> channels{};  // Y', Cb, Cr or R', G', B' per index
  std::array<uint8_t, platform::kScreenBytes> lastPixels{};
  platform::Dac lastDac{};
  // What the last frame shows: nothing yet, lastPixels, or textPictures'.
  enum class Shown { kNothing, kGraphics, kText };
  Shown lastShown = Shown::kNothing;

  int64_t nextFrame = 0;  // the next output frame's number
  uint64_t framesWritten = 0;
  uint64_t picturesConverted = 0;
  bool open = false;
  std::string error;

  ~State() {
    av_frame_free(&videoFrame);
    av_frame_free(&audioFrame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    swr_free(&resampler);
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    if (format != nullptr) avformat_free_context(format);
    FreeIo(io);
  }

  // The state's functions keep their first failure in `error`, which every
  // caller reads; nothing else tells of one.
  void Fail(const std::string& what) {
    if (error.empty()) error = what;
  }
  void FailWrite(int code) {
    Fail(!sink->error().empty() ? sink->error() : "cannot write " + settings.name + ": " + AvError(code));
  }
  void FailEncoder(AVCodecContext* codec, int code) {
    Fail("cannot encode " + settings.name + ": the " + std::string(codec->codec->name) +
         " encoder failed: " + AvError(code));
  }

  static int WritePacket(void* opaque, uint8_t* data, int size) {
    auto* state = static_cast<State*>(opaque);
    if (!state->sink->Write({data, static_cast<size_t>(size)})) return AVERROR(EIO);
    return size;
  }
  static int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    auto* state = static_cast<State*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return AVERROR(ENOSYS);
    const int64_t at = state->sink->Seek(offset, whence);
    return at < 0 ? AVERROR(EIO) : at;
  }
  // The muxer reopens its own output only for faststart's second pass, to
  // read back what it wrote; nothing else is ever opened.
  static int OpenNested(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** /*options*/) {
    auto* state = static_cast<State*>(s->opaque);
    if (state == nullptr || state->readBack == nullptr || (flags & AVIO_FLAG_WRITE) != 0 || state->format == nullptr ||
        std::strcmp(url, state->format->url) != 0) {
      return AVERROR(EPERM);
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferBytes));
    auto* cursor = new ReadBackCursor{state->readBack, 0};
    *pb = buffer == nullptr
              ? nullptr
              : avio_alloc_context(buffer, kAvioBufferBytes, 0, cursor, ReadBackPacket, nullptr, SeekReadBack);
    if (*pb == nullptr) {
      av_free(buffer);
      delete cursor;
      return AVERROR(ENOMEM);
    }
    return 0;
  }
  static void CloseNested(AVFormatContext* /*s*/, AVIOContext* pb) {
    delete static_cast<ReadBackCursor*>(pb->opaque);
    FreeIo(pb);
  }

  void Drain(AVCodecContext* codec, AVStream* stream) {
    while (error.empty()) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) return FailEncoder(codec, got);
      // Each frame lasts one frame time; the container needs that of the
      // last one, which nothing after it tells.
      if (codec == video && packet->duration == 0) packet->duration = 1;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (const int w = av_interleaved_write_frame(format, packet); w < 0) return FailWrite(w);
    }
  }

  void EmitGif() {
    const auto delay = static_cast<uint32_t>((nextFrame - gifStart) * kGifCentisecondsPerFrame);
    const std::vector<uint8_t> bytes = gif->Frame(gifIndices, gifColours.rgb, delay);
    if (!sink->Write(bytes)) return FailWrite(AVERROR(EIO));
    ++framesWritten;
  }
  std::string OpenVideo(const AVCodec* codec);
  std::string OpenAudio(const AVCodec* codec);
  std::string PreparePictures();
  void PrepareScalers(Scalers& scalers, int width, int height);
  void ConvertPalette(const platform::Dac& dac);
  void Convert(std::span<const uint8_t> pixels, const platform::Dac& dac, Scalers& scalers);
  // The output frames that end before `time`, the end of the display
  // period a picture covers: up to this one (exclusive).
  int64_t EndFrame(platform::MachineTime time) const;
  // Frames [nextFrame, endFrame) show the picture; `same` when it is the
  // one the last frame shows, so nothing needs converting.
  void Place(std::span<const uint8_t> pixels, const platform::Dac& dac, Scalers& scalers, bool same, int64_t endFrame);
  void PlaceText(const platform::TextScreen& screen, int64_t endFrame);
  void SendVideo();
  void QueueAudio(std::span<const int16_t> interleaved);
  void SendAudio(bool flush);
};

std::string VideoWriter::State::OpenVideo(const AVCodec* codec) {
  video = avcodec_alloc_context3(codec);
  if (video == nullptr) return "out of memory for the video encoder";
  const PictureLayout layout = encoding.layout;
  video->width = settings.width;
  video->height = settings.height;
  video->pix_fmt = PixelFormatOf(layout);
  video->time_base = frameTime;
  video->framerate = av_inv_q(frameTime);
  video->sample_aspect_ratio = {1, 1};
  TagColours(video, layout);
  if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const EncoderPipeline pipeline = PipelineFor(settings.width, settings.height);
  const int keyFrames = static_cast<int>(std::lround(kKeyFrameSeconds * av_q2d(av_inv_q(frameTime))));
  AVDictionary* options = nullptr;
  const std::string_view name = encoding.videoEncoder;
  if (name == "libx264" || name == "libx264rgb") {
    video->gop_size = keyFrames;
    video->thread_count = pipeline.threads;
    // x264's fastest analysis with CABAC, B-frames and the 8x8 transform put
    // back: the pictures are flat areas and sharp edges, which gain nothing
    // from a wider motion search and lose their edges to deblocking, while
    // the entropy coder and B-frames cost little and save a third of the
    // bits. The frames' own rate control needs no look-ahead.
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "x264-params",
                pipeline.lookaheadThread ? "cabac=1:bframes=3:8x8dct=1:partitions=i8x8,i4x4"
                                         : "cabac=1:bframes=3:8x8dct=1:partitions=i8x8,i4x4:sync-lookahead=0",
                0);
    if (encoding.lossless) {
      av_dict_set(&options, "qp", "0", 0);
    } else {
      av_dict_set(&options, "crf", "16", 0);
      av_dict_set(&options, "profile", layout == PictureLayout::kYCbCr444 ? "high444" : "high", 0);
    }
  } else if (name == "libvpx-vp9") {
    video->gop_size = keyFrames;
    video->thread_count = pipeline.threads;
    video->bit_rate = 0;  // constant quality
    // libvpx's real-time mode at speed 6: some ten times faster than its
    // "good" mode at speed 5 for a fifth more bits, near real time at
    // 1600x1200. Lossless stays in the "good" mode: libvpx 1.12 writes past
    // a buffer when it flushes a lossless real-time stream.
    av_dict_set(&options, "deadline", encoding.lossless ? "good" : "realtime", 0);
    av_dict_set(&options, "cpu-used", encoding.lossless ? "5" : "6", 0);
    av_dict_set(&options, "row-mt", "1", 0);
    av_dict_set(&options, "tile-columns", "2", 0);
    if (encoding.lossless) {
      av_dict_set(&options, "lossless", "1", 0);
    } else {
      av_dict_set(&options, "crf", "18", 0);
    }
  } else if (name == "ffv1") {
    // Version 3 with slices, each checked by a CRC: the archival form.
    video->gop_size = 1;
    video->thread_count = pipeline.threads;
    av_dict_set(&options, "level", "3", 0);
    av_dict_set(&options, "slices", "16", 0);
    av_dict_set(&options, "slicecrc", "1", 0);
  }
  const int r = avcodec_open2(video, codec, &options);
  av_dict_free(&options);
  if (r < 0) return "cannot open the " + std::string(name) + " encoder for " + settings.name + ": " + AvError(r);
  return "";
}

std::string VideoWriter::State::OpenAudio(const AVCodec* codec) {
  audio = avcodec_alloc_context3(codec);
  if (audio == nullptr) return "out of memory for the audio encoder";
  const std::string_view name = encoding.audioEncoder;
  const int cardRate = static_cast<int>(platform::kCardSampleRate);
  // Opus runs at 48 kHz only; the others take the card's 44.1 kHz as it is.
  audio->sample_rate = name == "libopus" ? 48'000 : cardRate;
  audio->sample_fmt = name == "flac" ? AV_SAMPLE_FMT_S16 : name == "libopus" ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
  if (name == "aac") audio->bit_rate = 192'000;
  if (name == "libopus") audio->bit_rate = 160'000;
  av_channel_layout_default(&audio->ch_layout, 2);
  audio->time_base = {1, audio->sample_rate};
  if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int r = avcodec_open2(audio, codec, nullptr); r < 0) {
    return "cannot open the " + std::string(name) + " encoder for " + settings.name + ": " + AvError(r);
  }
  AVChannelLayout stereo{};
  av_channel_layout_default(&stereo, 2);
  const int made = swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, audio->sample_rate, &stereo,
                                       AV_SAMPLE_FMT_S16, cardRate, 0, nullptr);
  av_channel_layout_uninit(&stereo);
  if (made < 0 || swr_init(resampler) < 0) return "cannot convert the sound for the " + std::string(name) + " encoder";
  fifo = av_audio_fifo_alloc(audio->sample_fmt, 2, std::max(audio->frame_size, 1024));
  audioFrame = av_frame_alloc();
  if (fifo == nullptr || audioFrame == nullptr) return "out of memory for the audio encoder";
  audioFrame->format = audio->sample_fmt;
  audioFrame->sample_rate = audio->sample_rate;
  audioFrame->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
  av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
  if (av_frame_get_buffer(audioFrame, 0) < 0) return "out of memory for the audio frames";
  return "";
}

std::string VideoWriter::State::PreparePictures() {
  const PictureLayout layout = encoding.layout;
  const int w = settings.width, h = settings.height;
  videoFrame = av_frame_alloc();
  if (videoFrame == nullptr) return "out of memory for the video frames";
  videoFrame->format = PixelFormatOf(layout);
  videoFrame->width = w;
  videoFrame->height = h;
  videoFrame->color_primaries = video->color_primaries;
  videoFrame->color_trc = video->color_trc;
  videoFrame->colorspace = video->colorspace;
  videoFrame->color_range = video->color_range;
  videoFrame->chroma_location = video->chroma_sample_location;
  // FFmpeg's own allocation: aligned and padded as its encoders read.
  if (av_frame_get_buffer(videoFrame, 0) < 0) return "out of memory for the video frames";
  for (int p = 0; p < 4 && videoFrame->buf[p] != nullptr; ++p) {
    std::memset(videoFrame->buf[p]->data, 0, videoFrame->buf[p]->size);
  }
  PrepareScalers(graphicsScalers, kScreenWidth, kScreenHeight);
  if (layout == PictureLayout::kBgr0) {
    for (auto& plane : scaledPlanes) plane.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  }
  return "";
}

void VideoWriter::State::PrepareScalers(Scalers& scalers, int width, int height) {
  if (scalers.width == width && scalers.height == height) return;
  const int w = settings.width, h = settings.height;
  scalers.width = width;
  scalers.height = height;
  if (gif) {
    scalers.nearestColumns = NearestAxis(width, w);
    scalers.nearestRows = NearestAxis(height, h);
    return;
  }
  scalers.full.emplace(width, height, AxisFilter(width, w, w, Siting::kCentred),
                       AxisFilter(height, h, h, Siting::kCentred));
  if (encoding.layout == PictureLayout::kYCbCr420) {
    scalers.chroma.emplace(width, height, AxisFilter(width, w, w / 2, Siting::kLeft),
                           AxisFilter(height, h, h / 2, Siting::kCentred));
  }
}

void VideoWriter::State::ConvertPalette(const platform::Dac& dac) {
  if (havePalette && dac == paletteDac) return;
  const bool ycbcr = IsYCbCr(encoding.layout);
  const PaletteColours colours = host::ConvertPalette(dac, ycbcr);
  for (size_t i = 0; i < 256; ++i) {
    if (ycbcr) {
      channels[0][i] = colours.ycbcr[i].y;
      channels[1][i] = colours.ycbcr[i].cb;
      channels[2][i] = colours.ycbcr[i].cr;
    } else {
      channels[0][i] = colours.rgb[i].r;
      channels[1][i] = colours.rgb[i].g;
      channels[2][i] = colours.rgb[i].b;
    }
  }
  paletteDac = dac;
  havePalette = true;
}

void VideoWriter::State::Convert(std::span<const uint8_t> pixels, const platform::Dac& dac, Scalers& scalers) {
  if (const int r = av_frame_make_writable(videoFrame); r < 0) return Fail("out of memory for a video frame");
  ConvertPalette(dac);
  const auto plane = [&](int p) { return PlaneView{videoFrame->data[p], videoFrame->linesize[p]}; };
  const PictureLayout layout = encoding.layout;
  PlaneScaler& fullScaler = *scalers.full;
  for (size_t c = 0; c < 3; ++c) {
    sourcePlanes[c].resize(pixels.size());
    LookUp(pixels, channels[c], sourcePlanes[c].data());
  }
  switch (layout) {
    case PictureLayout::kYCbCr420:
      fullScaler.Scale(sourcePlanes[0].data(), plane(0));
      scalers.chroma->Scale(sourcePlanes[1].data(), plane(1));
      scalers.chroma->Scale(sourcePlanes[2].data(), plane(2));
      break;
    case PictureLayout::kYCbCr444:
      for (int c = 0; c < 3; ++c) fullScaler.Scale(sourcePlanes[static_cast<size_t>(c)].data(), plane(c));
      break;
    case PictureLayout::kGbrp:  // planes G, B, R
      fullScaler.Scale(sourcePlanes[1].data(), plane(0));
      fullScaler.Scale(sourcePlanes[2].data(), plane(1));
      fullScaler.Scale(sourcePlanes[0].data(), plane(2));
      break;
    case PictureLayout::kBgr0: {
      const auto w = static_cast<size_t>(settings.width);
      for (size_t c = 0; c < 3; ++c) {
        fullScaler.Scale(sourcePlanes[c].data(), {scaledPlanes[c].data(), static_cast<std::ptrdiff_t>(w)});
      }
      for (size_t y = 0; y < static_cast<size_t>(settings.height); ++y) {
        uint8_t* row = videoFrame->data[0] + static_cast<std::ptrdiff_t>(y) * videoFrame->linesize[0];
        const size_t at = y * w;
        for (size_t x = 0; x < w; ++x) {
          row[4 * x] = scaledPlanes[2][at + x];
          row[4 * x + 1] = scaledPlanes[1][at + x];
          row[4 * x + 2] = scaledPlanes[0][at + x];
        }
      }
      break;
    }
    case PictureLayout::kIndexed:
      break;
  }
}

int64_t VideoWriter::State::EndFrame(platform::MachineTime time) const {
  const double seconds = static_cast<double>(time) / platform::kPitInputHz;
  return static_cast<int64_t>(std::ceil(seconds / av_q2d(frameTime) - 1e-9));
}

void VideoWriter::State::Place(std::span<const uint8_t> pixels, const platform::Dac& dac, Scalers& scalers, bool same,
                               int64_t endFrame) {
  if (gif) {
    // A GIF frame lasts until the next change: an unchanged picture only
    // lengthens it.
    if (!same) {
      if (gifStart >= 0) EmitGif();
      ScaleNearest(pixels.data(), scalers.width, scalers.nearestColumns, scalers.nearestRows,
                   {gifIndices.data(), settings.width});
      gifColours = host::ConvertPalette(dac, false);
      gifStart = nextFrame;
      ++picturesConverted;
    }
    nextFrame = endFrame;
    return;
  }
  // Only a picture that changed is converted; an unchanged one repeats the
  // frame as it stands (the encoder then finds nothing new in it).
  if (!same) {
    Convert(pixels, dac, scalers);
    ++picturesConverted;
  }
  while (error.empty() && nextFrame < endFrame) {
    SendVideo();
    ++nextFrame;
  }
}

void VideoWriter::State::PlaceText(const platform::TextScreen& screen, int64_t endFrame) {
  PrepareScalers(textScalers, kTextWidth, kTextHeight);
  const platform::TextPicture& picture = textPictures.Render(screen);
  const bool same = lastShown == Shown::kText && !textPictures.Changed();
  lastShown = Shown::kText;
  Place(picture.pixels, picture.palette, textScalers, same, endFrame);
}

void VideoWriter::State::SendVideo() {
  videoFrame->pts = nextFrame;  // the time base is one frame
  if (const int r = avcodec_send_frame(video, videoFrame); r < 0) return FailEncoder(video, r);
  ++framesWritten;
  Drain(video, videoStream);
}

void VideoWriter::State::QueueAudio(std::span<const int16_t> interleaved) {
  const int in = static_cast<int>(interleaved.size() / 2);
  const int most = swr_get_out_samples(resampler, in);
  if (most < 0) return Fail("cannot convert the sound for " + settings.name);
  if (most == 0) return;
  const int bytes = av_samples_get_buffer_size(nullptr, 2, most, audio->sample_fmt, 1);
  if (bytes < 0) return Fail("cannot convert the sound for " + settings.name);
  resampled.resize(static_cast<size_t>(bytes));
  // Planar formats take one plane per channel, packed ones one for both.
  std::array<uint8_t*, 2> out{resampled.data(), resampled.data() + bytes / 2};
  const auto* source = reinterpret_cast<const uint8_t*>(interleaved.data());
  const int made = swr_convert(resampler, out.data(), most, in == 0 ? nullptr : &source, in);
  if (made < 0) return Fail("cannot convert the sound for " + settings.name);
  if (made == 0) return;
  if (!av_sample_fmt_is_planar(audio->sample_fmt)) out[1] = nullptr;
  // Planar data sits at the start of each half: the fifo reads `made`
  // samples from each plane.
  if (av_audio_fifo_write(fifo, reinterpret_cast<void**>(out.data()), made) < made) {
    return Fail("out of memory for the sound");
  }
}

void VideoWriter::State::SendAudio(bool flush) {
  const int size = audio->frame_size > 0 ? audio->frame_size : 1024;
  const bool shortLast = (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
  while (error.empty() && (av_audio_fifo_size(fifo) >= size || (flush && av_audio_fifo_size(fifo) > 0))) {
    if (av_frame_make_writable(audioFrame) < 0) return Fail("out of memory for an audio frame");
    const int n = std::min(size, av_audio_fifo_size(fifo));
    audioFrame->nb_samples = size;
    if (n < size) {
      // A short last frame: as it is where the encoder allows, else padded
      // with silence.
      av_samples_set_silence(audioFrame->data, 0, size, 2, audio->sample_fmt);
      if (shortLast) audioFrame->nb_samples = n;
    }
    if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(audioFrame->data), n) < n) {
      return Fail("cannot convert the sound for " + settings.name);
    }
    audioFrame->pts = static_cast<int64_t>(samplesSent);  // the time base is one sample
    samplesSent += static_cast<uint64_t>(audioFrame->nb_samples);
    if (const int r = avcodec_send_frame(audio, audioFrame); r < 0) return FailEncoder(audio, r);
    Drain(audio, audioStream);
  }
}

VideoWriter::VideoWriter() : s_(std::make_unique<State>()) {}
VideoWriter::~VideoWriter() = default;

uint64_t VideoWriter::frames() const { return s_->framesWritten; }
uint64_t VideoWriter::pictures() const { return s_->picturesConverted; }
const std::string& VideoWriter::error() const { return s_->error; }

std::string VideoWriter::Open(ByteSink& sink, VideoContainer container, const VideoSettings& settings,
                              ByteReadBack* readBack) {
  State& s = *s_;
  s.settings = settings;
  s.sink = &sink;
  s.encoding = EncodingFor(container, settings.chroma, settings.quality);
  if (container == VideoContainer::kGif) {
    s.frameTime = kGifFrameTime;
    s.gifIndices.resize(static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height));
    s.gif.emplace(settings.width, settings.height);
    s.PrepareScalers(s.graphicsScalers, kScreenWidth, kScreenHeight);
    if (!sink.Write(s.gif->Header())) {
      s.FailWrite(AVERROR(EIO));
      return s.error;
    }
    s.open = true;
    return "";
  }
  // FFmpeg's own messages are not ours to print: each failure is told in
  // one line of ours.
  av_log_set_level(AV_LOG_QUIET);
  const AVOutputFormat* muxer = av_guess_format(std::string(s.encoding.muxer).c_str(), nullptr, nullptr);
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(std::string(s.encoding.videoEncoder).c_str());
  const AVCodec* audioCodec = avcodec_find_encoder_by_name(std::string(s.encoding.audioEncoder).c_str());
  if (muxer == nullptr || videoCodec == nullptr || audioCodec == nullptr) {
    return "FFmpeg here cannot write " + std::string(ContainerName(container)) + " with " +
           std::string(s.encoding.videoEncoder) + " and " + std::string(s.encoding.audioEncoder) +
           ": install FFmpeg's libraries with their encoders";
  }
  if (avformat_alloc_output_context2(&s.format, muxer, nullptr, nullptr) < 0 || s.format == nullptr) {
    return "out of memory for the video container";
  }
  // Our I/O only: FFmpeg neither opens FILE nor follows it as a URL.
  auto* buffer = static_cast<uint8_t*>(av_malloc(kAvioBufferBytes));
  s.io = buffer == nullptr ? nullptr
                           : avio_alloc_context(buffer, kAvioBufferBytes, 1, &s, nullptr, State::WritePacket,
                                                sink.Seekable() ? State::SeekPacket : nullptr);
  if (s.io == nullptr) {
    av_free(buffer);
    return "out of memory for the video's output";
  }
  s.io->seekable = sink.Seekable() ? AVIO_SEEKABLE_NORMAL : 0;
  s.format->pb = s.io;
  // Bit-exact: the same run makes the same file, without the random
  // segment and track identifiers Matroska and WebM would stamp into it.
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
  av_freep(&s.format->url);
  s.format->url = av_strdup(settings.name.c_str());
  s.format->opaque = &s;
  s.format->io_open = State::OpenNested;
  s.format->io_close = State::CloseNested;
  s.readBack = sink.Seekable() ? readBack : nullptr;

  s.frameTime = settings.native ? NativeFrameTime(settings.display) : kSixtyFrameTime;
  if (std::string e = s.OpenVideo(videoCodec); !e.empty()) return e;
  if (std::string e = s.OpenAudio(audioCodec); !e.empty()) return e;
  s.packet = av_packet_alloc();
  if (s.packet == nullptr) return "out of memory for the video encoder";
  if (std::string e = s.PreparePictures(); !e.empty()) return e;

  s.videoStream = avformat_new_stream(s.format, nullptr);
  if (s.videoStream == nullptr) return "out of memory for the video streams";
  s.videoStream->time_base = s.video->time_base;
  avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
  s.audioStream = avformat_new_stream(s.format, nullptr);
  if (s.audioStream == nullptr) return "out of memory for the video streams";
  s.audioStream->time_base = s.audio->time_base;
  avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);

  AVDictionary* options = nullptr;
  if (container == VideoContainer::kMp4 || container == VideoContainer::kMov) {
    if (!sink.Seekable()) {
      av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
    } else if (s.readBack != nullptr) {
      av_dict_set(&options, "movflags", "+faststart", 0);
    }
  }
  const int r = avformat_write_header(s.format, &options);
  av_dict_free(&options);
  if (r < 0) {
    s.FailWrite(r);
    return s.error;
  }
  s.open = true;
  return "";
}

void VideoWriter::ScanOut(const platform::Picture& picture) {
  State& s = *s_;
  if (!s.open || !s.error.empty()) return;
  // The picture covers the display period that ended at its time. Every
  // output frame whose instant falls before that end and has not been
  // written shows it: at the native rate one frame per picture, at 60 (or
  // a GIF's 50) the pictures resampled by their times. Frames are placed
  // by machine time, so the sound (which starts at time 0, before the
  // first picture) stays in step.
  const int64_t endFrame = s.EndFrame(picture.time);
  if (endFrame <= s.nextFrame) return;
  const bool same =
      s.lastShown == State::Shown::kGraphics && picture.pixels == s.lastPixels && picture.dac == s.lastDac;
  if (!same) {
    s.lastPixels = picture.pixels;
    s.lastDac = picture.dac;
  }
  s.lastShown = State::Shown::kGraphics;
  s.Place(picture.pixels, picture.dac, s.graphicsScalers, same, endFrame);
  if (!s.error.empty() && pc_ != nullptr) pc_->RequestShutdown();
}

void VideoWriter::ScanOutText(const platform::TextScreen& screen) {
  State& s = *s_;
  if (!s.open || !s.error.empty()) return;
  const int64_t endFrame = s.EndFrame(screen.time);
  if (endFrame <= s.nextFrame) return;
  s.PlaceText(screen, endFrame);
  if (!s.error.empty() && pc_ != nullptr) pc_->RequestShutdown();
}

void VideoWriter::ScanOutTextAtModeSet(const platform::TextScreen& screen) {
  State& s = *s_;
  // The start text is on show at the video's first instant, before the
  // first graphics period has ended: it takes the first frame, which that
  // period's picture would otherwise fill.
  if (!s.open || !s.error.empty() || s.nextFrame != 0) return;
  s.PlaceText(screen, 1);
  if (!s.error.empty() && pc_ != nullptr) pc_->RequestShutdown();
}

void VideoWriter::WriteFrames(std::span<const int16_t> interleaved) {
  State& s = *s_;
  if (!s.open || !s.error.empty() || s.audio == nullptr) return;
  s.QueueAudio(interleaved);
  s.SendAudio(false);
  if (!s.error.empty() && pc_ != nullptr) pc_->RequestShutdown();
}

std::string VideoWriter::Finish() {
  State& s = *s_;
  if (!s.open) return s.error;
  s.open = false;
  if (s.gif) {
    if (s.error.empty() && s.gifStart >= 0) s.EmitGif();
    if (s.error.empty() && !s.sink->Write(std::span(&GifEncoder::kTrailer, 1))) s.FailWrite(AVERROR(EIO));
    return s.error;
  }
  if (s.error.empty() && s.audio != nullptr) {
    s.QueueAudio({});  // what the resampler still holds
    s.SendAudio(true);
  }
  // After a failure nothing is flushed: a failed encoder may be left in a
  // state that another call would crash on, and the file is not kept.
  if (!s.error.empty()) return s.error;
  if (const int r = avcodec_send_frame(s.video, nullptr); r < 0) s.FailEncoder(s.video, r);
  s.Drain(s.video, s.videoStream);
  if (s.audio != nullptr && s.error.empty()) {
    if (const int r = avcodec_send_frame(s.audio, nullptr); r < 0) s.FailEncoder(s.audio, r);
    s.Drain(s.audio, s.audioStream);
  }
  if (!s.error.empty()) return s.error;
  if (const int r = av_write_trailer(s.format); r < 0) s.FailWrite(r);
  avio_flush(s.io);
  if (s.io->error < 0) s.FailWrite(s.io->error);
  return s.error;
}

}  // namespace ironbars::host
