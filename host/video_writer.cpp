#include "host/video_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "host/output_file.h"
#include "host/png.h"
#include "host/viewport.h"

namespace ironbars::host {

namespace {

constexpr AVRational kSixtyFrameTime{1, 60};
constexpr int kScreenWidth = static_cast<int>(platform::kScreenWidth);
constexpr int kScreenHeight = static_cast<int>(platform::kScreenHeight);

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

}  // namespace

struct VideoWriter::State {
  std::filesystem::path path;
  std::filesystem::path partial;
  VideoSettings settings;
  AVRational frameTime = kSixtyFrameTime;  // seconds per output frame
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* videoFrame = nullptr;
  AVFrame* audioFrame = nullptr;
  AVPacket* packet = nullptr;
  std::vector<uint8_t> upscaled;  // RGB at sharp scaling's intermediate size
  Size intermediate;
  int multipleX = 1;  // intermediate pixels per screen pixel
  int multipleY = 1;
  int64_t nextFramePts = 0;  // the next output frame's number
  std::vector<float> pendingLeft, pendingRight;
  int64_t audioPts = 0;
  uint64_t framesWritten = 0;
  bool open = false;
  std::string error;

  ~State() {
    if (scaler != nullptr) sws_freeContext(scaler);
    av_frame_free(&videoFrame);
    av_frame_free(&audioFrame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format != nullptr) {
      if (format->pb != nullptr) {
        // Never finished: the partial file goes.
        avio_closep(&format->pb);
        DiscardPartial(path);
      }
      avformat_free_context(format);
    }
  }

  // The state's functions keep their first failure in `error`, which every
  // caller reads; nothing else tells of one.
  void Fail(const std::string& what) {
    if (error.empty()) error = what;
  }

  void Drain(AVCodecContext* codec, AVStream* stream) {
    while (true) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) return Fail("encoding failed: " + AvError(got));
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (const int w = av_interleaved_write_frame(format, packet); w < 0) {
        return Fail("cannot write " + path.string() + ": " + AvError(w));
      }
    }
  }

  void EncodePicture(const platform::Picture& picture) {
    // Through the palette, then each pixel repeated to the whole multiple.
    const int w = intermediate.w;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint8_t index = picture.pixels[static_cast<size_t>(y * kScreenWidth + x)];
        const uint8_t rgb[3] = {ExpandDacComponent(picture.dac[3 * index]),
                                ExpandDacComponent(picture.dac[3 * index + 1]),
                                ExpandDacComponent(picture.dac[3 * index + 2])};
        for (int dy = 0; dy < multipleY; ++dy) {
          uint8_t* row = upscaled.data() + static_cast<size_t>(((y * multipleY + dy) * w + x * multipleX) * 3);
          for (int dx = 0; dx < multipleX; ++dx) std::memcpy(row + dx * 3, rgb, 3);
        }
      }
    }
    if (av_frame_make_writable(videoFrame) < 0) return Fail("out of memory for a video frame");
    const uint8_t* source[1] = {upscaled.data()};
    const int stride[1] = {w * 3};
    sws_scale(scaler, source, stride, 0, intermediate.h, videoFrame->data, videoFrame->linesize);
  }

  void SendVideo() {
    videoFrame->pts = nextFramePts++;
    if (const int r = avcodec_send_frame(video, videoFrame); r < 0) return Fail("encoding failed: " + AvError(r));
    ++framesWritten;
    Drain(video, videoStream);
  }

  void SendAudio(bool flush) {
    const auto size = static_cast<size_t>(audio->frame_size);
    while (pendingLeft.size() >= size || (flush && !pendingLeft.empty())) {
      const size_t n = std::min(size, pendingLeft.size());
      if (av_frame_make_writable(audioFrame) < 0) return Fail("out of memory for an audio frame");
      // Planar float channels; the rest of a last, short frame is silence.
      std::vector<float> left(size, 0.0f), right(size, 0.0f);
      std::copy_n(pendingLeft.begin(), n, left.begin());
      std::copy_n(pendingRight.begin(), n, right.begin());
      std::memcpy(audioFrame->data[0], left.data(), size * sizeof(float));
      std::memcpy(audioFrame->data[1], right.data(), size * sizeof(float));
      pendingLeft.erase(pendingLeft.begin(), pendingLeft.begin() + static_cast<std::ptrdiff_t>(n));
      pendingRight.erase(pendingRight.begin(), pendingRight.begin() + static_cast<std::ptrdiff_t>(n));
      audioFrame->pts = audioPts;
      audioPts += static_cast<int64_t>(size);
      if (const int r = avcodec_send_frame(audio, audioFrame); r < 0) return Fail("encoding failed: " + AvError(r));
      Drain(audio, audioStream);
      if (!error.empty()) return;
    }
  }
};

VideoWriter::VideoWriter() : s_(std::make_unique<State>()) {}
VideoWriter::~VideoWriter() = default;

uint64_t VideoWriter::frames() const { return s_->framesWritten; }
const std::string& VideoWriter::error() const { return s_->error; }

std::string VideoWriter::Open(const std::filesystem::path& path, const VideoSettings& settings) {
  State& s = *s_;
  s.path = path;
  s.settings = settings;
  av_log_set_level(AV_LOG_ERROR);  // the encoders' own statistics are not ours to print
  if (avformat_alloc_output_context2(&s.format, nullptr, nullptr, path.c_str()) < 0 || s.format == nullptr) {
    return "cannot tell a video container from the name " + path.string() + " (use .mp4, .mkv, ...)";
  }
  const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (videoCodec == nullptr) videoCodec = avcodec_find_encoder(s.format->oformat->video_codec);
  const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (videoCodec == nullptr || audioCodec == nullptr) {
    return "FFmpeg has no H.264 or AAC encoder here: install FFmpeg's libraries with their encoders";
  }
  s.video = avcodec_alloc_context3(videoCodec);
  s.audio = avcodec_alloc_context3(audioCodec);
  s.packet = av_packet_alloc();
  s.videoFrame = av_frame_alloc();
  s.audioFrame = av_frame_alloc();
  if (s.video == nullptr || s.audio == nullptr || s.packet == nullptr || s.videoFrame == nullptr ||
      s.audioFrame == nullptr) {
    return "out of memory for the video encoder";
  }
  s.frameTime = settings.native ? NativeFrameTime(settings.display) : kSixtyFrameTime;
  const AVRational frameTime = s.frameTime;
  s.video->width = settings.width;
  s.video->height = settings.height;
  s.video->time_base = frameTime;
  s.video->framerate = av_inv_q(frameTime);
  s.video->pix_fmt = AV_PIX_FMT_YUV420P;
  s.video->gop_size = 140;
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(s.video->priv_data, "preset", "veryfast", 0);
  av_opt_set(s.video->priv_data, "crf", "16", 0);
  if (const int r = avcodec_open2(s.video, videoCodec, nullptr); r < 0)
    return "cannot open the video encoder: " + AvError(r);

  s.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  s.audio->sample_rate = static_cast<int>(platform::kCardSampleRate);
  s.audio->bit_rate = 192'000;
  av_channel_layout_default(&s.audio->ch_layout, 2);
  s.audio->time_base = {1, static_cast<int>(platform::kCardSampleRate)};
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int r = avcodec_open2(s.audio, audioCodec, nullptr); r < 0)
    return "cannot open the audio encoder: " + AvError(r);

  s.videoStream = avformat_new_stream(s.format, nullptr);
  s.audioStream = avformat_new_stream(s.format, nullptr);
  if (s.videoStream == nullptr || s.audioStream == nullptr) return "out of memory for the video streams";
  s.videoStream->time_base = s.video->time_base;
  s.audioStream->time_base = s.audio->time_base;
  avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
  avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);

  s.videoFrame->format = s.video->pix_fmt;
  s.videoFrame->width = settings.width;
  s.videoFrame->height = settings.height;
  s.audioFrame->format = s.audio->sample_fmt;
  s.audioFrame->nb_samples = s.audio->frame_size;
  av_channel_layout_copy(&s.audioFrame->ch_layout, &s.audio->ch_layout);
  if (av_frame_get_buffer(s.videoFrame, 0) < 0 || av_frame_get_buffer(s.audioFrame, 0) < 0) {
    return "out of memory for the video frames";
  }
  // Nearest-neighbour to the next whole multiple, then linear to the size:
  // the live window's sharp scaling.
  const Size size{settings.width, settings.height};
  s.intermediate = SharpIntermediate(size);
  s.multipleX = s.intermediate.w / kScreenWidth;
  s.multipleY = s.intermediate.h / kScreenHeight;
  s.upscaled.assign(static_cast<size_t>(s.intermediate.w) * static_cast<size_t>(s.intermediate.h) * 3, 0);
  const bool exact = s.intermediate == size;
  s.scaler = sws_getContext(s.intermediate.w, s.intermediate.h, AV_PIX_FMT_RGB24, settings.width, settings.height,
                            AV_PIX_FMT_YUV420P, exact ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (s.scaler == nullptr)
    return "cannot scale the pictures to " + std::to_string(settings.width) + "x" + std::to_string(settings.height);

  // Written under a temporary name, renamed into place when finished.
  s.partial = PartialPath(path);
  if (const int r = avio_open(&s.format->pb, s.partial.c_str(), AVIO_FLAG_WRITE); r < 0) {
    return "cannot write " + s.partial.string() + ": " + AvError(r);
  }
  if (const int r = avformat_write_header(s.format, nullptr); r < 0) {
    return "cannot write " + path.string() + ": " + AvError(r);
  }
  s.open = true;
  return "";
}

void VideoWriter::ScanOut(const platform::Picture& picture) {
  State& s = *s_;
  if (!s.open || !s.error.empty()) return;
  // The picture covers the display period that ended at its time. Every
  // output frame whose instant falls before that end and has not been
  // written shows it: at the native rate one frame per picture, at 60 the
  // pictures resampled by their times.
  const double seconds = static_cast<double>(picture.time) / platform::kPitInputHz;
  // Frames are placed by machine time, so the sound (which starts at time
  // 0, before the first picture) stays in step.
  const auto endFrame = static_cast<int64_t>(std::ceil(seconds / av_q2d(s.frameTime) - 1e-9));
  if (endFrame <= s.nextFramePts) return;
  s.EncodePicture(picture);
  while (s.error.empty() && s.nextFramePts < endFrame) s.SendVideo();
  if (!s.error.empty() && pc_ != nullptr) pc_->RequestShutdown();
}

void VideoWriter::WriteFrames(std::span<const int16_t> interleaved) {
  State& s = *s_;
  if (!s.open || !s.error.empty()) return;
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    s.pendingLeft.push_back(static_cast<float>(interleaved[i]) / 32768.0f);
    s.pendingRight.push_back(static_cast<float>(interleaved[i + 1]) / 32768.0f);
  }
  s.SendAudio(false);
  if (!s.error.empty() && pc_ != nullptr) pc_->RequestShutdown();
}

std::string VideoWriter::Finish() {
  State& s = *s_;
  if (!s.open) return s.error;
  s.SendAudio(true);
  avcodec_send_frame(s.video, nullptr);
  s.Drain(s.video, s.videoStream);
  avcodec_send_frame(s.audio, nullptr);
  s.Drain(s.audio, s.audioStream);
  if (const int r = av_write_trailer(s.format); r < 0) s.Fail("cannot write " + s.path.string() + ": " + AvError(r));
  avio_closep(&s.format->pb);
  s.open = false;
  if (!s.error.empty()) {
    DiscardPartial(s.path);
    return s.error;
  }
  s.error = RenameIntoPlace(s.path);
  return s.error;
}

}  // namespace ironbars::host
