// The video writer end to end: synthetic pictures encoded into memory, then
// read back with FFmpeg's demuxers and decoders as a player would.
#include "host/video_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include "host/png.h"
#include "host/video_colour.h"
#include "platform/text_screen.h"

namespace ironbars::host {
namespace {

// A sink in memory: seekable (then also read back) or a stream.
class MemorySink final : public ByteSink, public ByteReadBack {
 public:
  // The flag chooses between a file and a pipe: when false, Seekable says so and Seek answers -1.
  explicit MemorySink(bool seekable) : seekable_(seekable) {}
  bool Write(std::span<const uint8_t> bytes) override {
    // Writing overwrites at the position and grows the buffer only by what is lacking. With 100
    // bytes held, 10 written at position 20 leave 100, so a muxer can go back and fill in a
    // header. After a seek beyond the end, the gap is filled with zeros.
    if (bytes_.size() < position_ + bytes.size()) bytes_.resize(position_ + bytes.size());
    std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
    position_ += bytes.size();
    return true;
  }
  bool Seekable() const override { return seekable_; }
  int64_t Seek(int64_t offset, int whence) override {
    if (!seekable_) return -1;
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(position_)
                                              : static_cast<int64_t>(bytes_.size());
    position_ = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(position_);
  }
  const std::string& error() const override { return error_; }
  // Reading back takes its own offset and leaves the write position alone, so a muxer may do it
  // between writes. Near the end the count is short; at the end it is 0.
  int64_t ReadAt(int64_t offset, std::span<uint8_t> into) override {
    const auto at = static_cast<size_t>(offset);
    if (at >= bytes_.size()) return 0;
    const size_t n = std::min(into.size(), bytes_.size() - at);
    std::memcpy(into.data(), bytes_.data() + at, n);
    return static_cast<int64_t>(n);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  bool seekable_;
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  // Stays empty, as Write here has no failure to report.
  std::string error_;
};

// The top-level boxes of an MP4, in order.
std::vector<std::string> TopLevelBoxes(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> boxes;
  size_t at = 0;
  // A box starts with a big-endian 32-bit size, which counts the header too, and a four-letter
  // type. Stepping by the size skips the contents, so boxes nested inside are not listed.
  while (at + 8 <= bytes.size()) {
    uint64_t size =
        uint64_t{bytes[at]} << 24 | uint64_t{bytes[at + 1]} << 16 | uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    boxes.emplace_back(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    // A size of 1 says that the real size follows the type as 64 bits.
    if (size == 1) {
      size = 0;
      for (size_t i = 0; i < 8; ++i) size = size << 8 | bytes[at + 8 + i];
    }
    // A size of 0 means the box runs to the end of the file, and stepping by it would loop for
    // ever. The type has been recorded by then.
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

// One decoded frame as 8-bit R'G'B' (the Y'CbCr ones through the standard
// BT.709 limited-range decode, chroma taken from the sample sited on or
// before each pixel), and what the stream says of itself.
struct Decoded {
  // Filled by Decode. Each frame is stored row by row without padding, so pixel (x, y) is at y *
  // width + x.
  std::vector<std::vector<Rgb8>> frames;
  std::vector<int64_t> durations;  // in the stream's time base, per frame
  AVRational timeBase{};
  int width = 0, height = 0;
  AVCodecID codec = AV_CODEC_ID_NONE;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
  AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  bool hasAudio = false;
};

// Lets FFmpeg read a byte vector as if it were a file. It only points to the bytes, which must
// outlive the AVIOContext that uses it.
struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
  static int Read(void* opaque, uint8_t* out, int size) {
    auto* r = static_cast<Reader*>(opaque);
    const size_t n = std::min(static_cast<size_t>(size), r->bytes->size() - r->at);
    // FFmpeg expects the end of the data as this code; a return of 0 is not a valid end.
    if (n == 0) return AVERROR_EOF;
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
    return static_cast<int>(n);
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(opaque);
    // FFmpeg may ask for the total size through the same callback, and the position must not move
    // then. The force bit can be mixed into the request, so it is masked out before each
    // comparison.
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return static_cast<int64_t>(r->bytes->size());
    const int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR   ? static_cast<int64_t>(r->at)
                         : (whence & ~AVSEEK_FORCE) == SEEK_END ? static_cast<int64_t>(r->bytes->size())
                                                                : 0;
    r->at = static_cast<size_t>(base + offset);
    return static_cast<int64_t>(r->at);
  }
};

std::vector<Rgb8> ToRgb(const AVFrame* f) {
  std::vector<Rgb8> rgb(static_cast<size_t>(f->width) * static_cast<size_t>(f->height));
  const auto format = static_cast<AVPixelFormat>(f->format);
  for (int y = 0; y < f->height; ++y) {
    for (int x = 0; x < f->width; ++x) {
      Rgb8& out = rgb[static_cast<size_t>(y * f->width + x)];
      // Rows are linesize bytes apart, which can be more than the width because decoders pad them.
      // The px argument counts bytes, so packed formats pass 4 * x.
      const auto at = [&](int p, int px, int py) { return f->data[p][py * f->linesize[p] + px]; };
      if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUV444P) {
        // In 4:2:0 a block of 2x2 pixels shares one chroma sample: pixel (5, 3) takes the sample
        // at (2, 1).
        const int cx = format == AV_PIX_FMT_YUV420P ? x / 2 : x, cy = format == AV_PIX_FMT_YUV420P ? y / 2 : y;
        out = DecodeBt709Limited({at(0, x, y), at(1, cx, cy), at(2, cx, cy)});
      } else if (format == AV_PIX_FMT_GBRP) {
        // The planes lie in the order green, blue, red, so red comes from plane 2.
        out = {at(2, x, y), at(0, x, y), at(1, x, y)};
      } else if (format == AV_PIX_FMT_BGR0 || format == AV_PIX_FMT_BGRA) {
        out = {at(0, 4 * x + 2, y), at(0, 4 * x + 1, y), at(0, 4 * x, y)};
      } else if (format == AV_PIX_FMT_PAL8) {
        // The second plane is the palette, 32-bit entries in the machine's byte order with red in
        // bits 16 to 23; shifting the value works whatever that order is.
        const uint32_t c = reinterpret_cast<const uint32_t*>(f->data[1])[at(0, x, y)];
        out = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
      } else {
        // The failure is recorded without ending the test, so returning at once keeps it to one
        // message per frame instead of one per pixel.
        ADD_FAILURE() << "a decoded format the test does not read: " << av_get_pix_fmt_name(format);
        return rgb;
      }
    }
  }
  return rgb;
}

// Demuxes the bytes from memory, notes the streams and their tags, then decodes each video frame
// to RGB. The checks are EXPECTs because GoogleTest's ASSERTs cannot be used in a function that
// returns a value.
Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  Reader reader{&bytes};
  // FFmpeg may replace this buffer by another, so it must come from av_malloc, and it is freed
  // below through the context rather than through this pointer.
  auto* buffer = static_cast<uint8_t*>(av_malloc(1 << 16));
  AVIOContext* io = avio_alloc_context(buffer, 1 << 16, 0, &reader, Reader::Read, nullptr, Reader::Seek);
  AVFormatContext* format = avformat_alloc_context();
  // Setting pb before the open makes the demuxer use the callbacks, and leaves the context for
  // this function to free.
  format->pb = io;
  EXPECT_EQ(avformat_open_input(&format, nullptr, nullptr, nullptr), 0);
  EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
  int video = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_AUDIO) d.hasAudio = true;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) video = static_cast<int>(i);
  }
  EXPECT_GE(video, 0);
  const AVCodecParameters* p = format->streams[video]->codecpar;
  d.timeBase = format->streams[video]->time_base;
  d.width = p->width;
  d.height = p->height;
  d.codec = p->codec_id;
  d.format = static_cast<AVPixelFormat>(p->format);
  d.colorspace = p->color_space;
  d.range = p->color_range;
  d.primaries = p->color_primaries;
  d.transfer = p->color_trc;
  const AVCodec* codec = avcodec_find_decoder(p->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  // Carries over the codec's set-up data, which containers such as MP4 keep outside the packets.
  avcodec_parameters_to_context(decoder, p);
  EXPECT_EQ(avcodec_open2(decoder, codec, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // A packet may yield no frame, one or several, so the decoder is emptied after each. The AVFrame
  // is reused, which is why ToRgb makes a copy.
  const auto receive = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      d.frames.push_back(ToRgb(frame));
      d.durations.push_back(frame->pkt_duration);
    }
  };
  while (av_read_frame(format, packet) == 0) {
    if (packet->stream_index == video) {
      EXPECT_EQ(avcodec_send_packet(decoder, packet), 0);
      receive();
    }
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that no more will come. Without it, frames held back for
  // reordering would be missing from the count.
  avcodec_send_packet(decoder, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  // The demuxer goes first because it still refers to the I/O context; then the buffer, then the
  // context that points to it.
  avformat_close_input(&format);
  av_freep(&io->buffer);
  avio_context_free(&io);
  return d;
}

// One VGA frame in machine time: 359,200 dots at 25.175 MHz, about 14.27 ms.
const platform::MachineTime kPeriod = platform::ClocksFromSeconds(platform::kDotsPerFrame, platform::kVgaDotClockHz);

// Four flat quadrants of palette entries 1-4 in the DAC colours given, the
// palette's other entries black.
platform::Picture Quadrants(uint64_t index, const std::array<std::array<uint8_t, 3>, 4>& dac) {
  platform::Picture picture;
  picture.sequence = index;
  // A picture carries the time at which its period ends, so picture 0 has one period and not zero.
  picture.time = (index + 1) * kPeriod;
  for (uint32_t y = 0; y < platform::kScreenHeight; ++y) {
    for (uint32_t x = 0; x < platform::kScreenWidth; ++x) {
      // The comparisons count as 0 or 1: top left is entry 1, top right 2, bottom left 3 and
      // bottom right 4.
      picture.pixels[y * platform::kScreenWidth + x] = static_cast<uint8_t>(1 + (y >= 100) * 2 + (x >= 160));
    }
  }
  // Colour i goes to entry i + 1, three bytes each, so entry 0 keeps its black.
  for (size_t i = 0; i < 4; ++i) std::copy(dac[i].begin(), dac[i].end(), picture.dac.begin() + 3 * (i + 1));
  return picture;
}

// The same expansion to eight bits that the PNG files use, so the expected values are exact bytes.
Rgb8 Expanded(const std::array<uint8_t, 3>& dac) {
  return {ExpandDacComponent(dac[0]), ExpandDacComponent(dac[1]), ExpandDacComponent(dac[2])};
}

// The VGA blue of the opening scene, a saturated red, a mid grey, a pale
// green: colours that plain rounding to limited range gets wrong.
constexpr std::array<std::array<uint8_t, 3>, 4> kColours{{{12, 12, 32}, {63, 5, 9}, {31, 31, 31}, {40, 55, 41}}};
// Black and white test the ends of the range, and the last colour sits just above black, where
// rounding shows most in proportion.
constexpr std::array<std::array<uint8_t, 3>, 4> kOtherColours{{{0, 0, 0}, {63, 63, 63}, {20, 40, 60}, {1, 2, 3}}};

VideoSettings Sized(int width, int height) {
  VideoSettings settings;
  settings.width = width;
  settings.height = height;
  return settings;
}

// The two counts differ when pictures repeat: frames counts what went into the stream, pictures
// what had to be converted.
struct Encoded {
  std::vector<uint8_t> bytes;
  uint64_t frames = 0, pictures = 0;
};

// Runs a writer from opening to finish over the given pictures. The sink is passed twice, once to
// write to and once to read back from. An opening that fails returns empty bytes after recording
// the failure, so callers that compare results should check for that first.
Encoded Encode(VideoContainer container, VideoSettings settings, const std::vector<platform::Picture>& pictures,
               bool seekable = true) {
  MemorySink sink(seekable);
  VideoWriter writer;
  settings.name = "test";
  const std::string opened = writer.Open(sink, container, settings, &sink);
  EXPECT_EQ(opened, "");
  if (!opened.empty()) return {};
  std::vector<int16_t> sound(2 * 600, 0);
  for (const platform::Picture& picture : pictures) {
    writer.WriteFrames(sound);  // some 14 ms of silence beside each picture
    writer.ScanOut(picture);
  }
  // The bytes are taken only after this call, since the writer completes the file here.
  EXPECT_EQ(writer.Finish(), "");
  return {sink.bytes(), writer.frames(), writer.pictures()};
}

// The median colour of the frame's region under source pixels [x0, x1) x
// [y0, y1), scaled to the frame: what a flat area decodes to, codec noise
// aside.
Rgb8 Median(const Decoded& d, size_t frame, int x0, int y0, int x1, int y1) {
  std::array<std::vector<uint8_t>, 3> values;
  // The region is given in source pixels and scaled by whole-number division: at 480 lines, rows
  // 20 to 80 become 48 to 192. It must not be empty, or there would be no middle value to read.
  for (int y = y0 * d.height / 200; y < y1 * d.height / 200; ++y) {
    for (int x = x0 * d.width / 320; x < x1 * d.width / 320; ++x) {
      const Rgb8 c = d.frames[frame][static_cast<size_t>(y * d.width + x)];
      values[0].push_back(c.r);
      values[1].push_back(c.g);
      values[2].push_back(c.b);
    }
  }
  // Only the middle element has to be in its place, so a partial sort is enough. The components
  // are treated apart, and the result need not be a colour that occurs in the frame.
  for (auto& v : values) std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return {values[0][values[0].size() / 2], values[1][values[1].size() / 2], values[2][values[2].size() / 2]};
}

// The 8-bit components are widened to int before the subtraction, so a negative difference does
// not wrap.
int LargestError(Rgb8 a, Rgb8 b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

TEST(VideoWriter, TheDefaultStreamIsTaggedAndFlatColoursComeBackWithinOneLevel) {
  for (const VideoContainer container : {VideoContainer::kMp4, VideoContainer::kWebm}) {
    // The second picture changes all four colours, so a frame that merely repeated the first would
    // fail.
    const Encoded e = Encode(container, Sized(640, 480), {Quadrants(0, kColours), Quadrants(1, kOtherColours)});
    const Decoded d = Decode(e.bytes);
    SCOPED_TRACE(std::string(ContainerName(container)));
    EXPECT_EQ(d.codec, container == VideoContainer::kMp4 ? AV_CODEC_ID_H264 : AV_CODEC_ID_VP9);
    EXPECT_TRUE(d.hasAudio);
    EXPECT_EQ(d.format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(d.colorspace, AVCOL_SPC_BT709);
    // FFmpeg's name for limited range, luma from 16 to 235.
    EXPECT_EQ(d.range, AVCOL_RANGE_MPEG);
    EXPECT_EQ(d.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(d.transfer, AVCOL_TRC_BT709);
    ASSERT_EQ(d.frames.size(), 2u);
    for (size_t frame = 0; frame < 2; ++frame) {
      const auto& colours = frame == 0 ? kColours : kOtherColours;
      for (int q = 0; q < 4; ++q) {
        // The middle of each quadrant, away from its edges.
        const int x0 = q % 2 * 160 + 20, y0 = q / 2 * 100 + 20;
        // The region leaves 20 source pixels free on each side: quadrant 3 is read from (180, 120)
        // to (300, 180). Chroma shared across an edge and the codec's ringing there do not reach
        // the median.
        EXPECT_LE(LargestError(Median(d, frame, x0, y0, x0 + 120, y0 + 60), Expanded(colours[static_cast<size_t>(q)])),
                  1)
            << "frame " << frame << ", quadrant " << q;
      }
    }
  }
}

TEST(VideoWriter, LosslessKeepsEveryPixelExact) {
  for (const VideoContainer container : {VideoContainer::kMatroska, VideoContainer::kMp4, VideoContainer::kWebm}) {
    SCOPED_TRACE(std::string(ContainerName(container)));
    // Three times the source in both directions, so each source pixel fills a whole 3x3 block and
    // nothing is blended. Only then can exact equality be asked for.
    VideoSettings settings = Sized(960, 600);
    settings.quality = VideoQuality::kLossless;
    platform::Picture stripes = Quadrants(1, kOtherColours);
    // Along a row the indices go 1, 2, 3, 4, 1, 2, 3 and start again. As 320 is no multiple of 7,
    // the pattern shifts from row to row, so a row or column out of place is noticed.
    for (size_t i = 0; i < stripes.pixels.size(); ++i) stripes.pixels[i] = static_cast<uint8_t>(1 + i % 7 % 4);
    const std::vector<platform::Picture> pictures{Quadrants(0, kColours), stripes};
    const Decoded d = Decode(Encode(container, settings, pictures).bytes);
    EXPECT_EQ(d.codec, container == VideoContainer::kMatroska ? AV_CODEC_ID_FFV1
                       : container == VideoContainer::kMp4    ? AV_CODEC_ID_H264
                                                              : AV_CODEC_ID_VP9);
    // The samples are stored as RGB, which avoids the rounding that a conversion to Y'CbCr brings.
    EXPECT_EQ(d.colorspace, AVCOL_SPC_RGB);
    ASSERT_EQ(d.frames.size(), 2u);
    for (size_t f = 0; f < 2; ++f) {
      const PaletteColours palette = ConvertPalette(pictures[f].dac, false);
      int wrong = 0;
      for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 960; ++x) {
          const uint8_t index = pictures[f].pixels[static_cast<size_t>((y / 3) * 320 + x / 3)];
          // Wrong pixels are counted and checked once per frame, so a broken frame gives one
          // message and not 576,000.
          wrong += d.frames[f][static_cast<size_t>(y * 960 + x)] != palette.rgb[index];
        }
      }
      EXPECT_EQ(wrong, 0) << "frame " << f;
    }
  }
}

TEST(VideoWriter, FullChromaKeepsColourEdgesThatHalfChromaBlurs) {
  // Stripes one source pixel wide of two colours of the same luma: at 4:2:0
  // and an odd 5 pixels each they smear, at 4:4:4 they stay.
  platform::Picture picture = Quadrants(0, {{{63, 0, 0}, {0, 24, 63}, {0, 0, 0}, {0, 0, 0}}});
  // The width is even, so each row starts with the same colour and the stripes stand upright.
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(1 + i % 2);
  const PaletteColours palette = ConvertPalette(picture.dac, false);
  for (const VideoContainer container : {VideoContainer::kMp4, VideoContainer::kWebm}) {
    SCOPED_TRACE(std::string(ContainerName(container)));
    // Indexed by whether the chroma is 4:4:4: element 0 is the 4:2:0 result, element 1 the 4:4:4
    // one.
    int worst[2] = {};
    for (const VideoChroma chroma : {VideoChroma::k420, VideoChroma::k444}) {
      VideoSettings settings = Sized(1600, 1200);
      settings.chroma = chroma;
      const Decoded d = Decode(Encode(container, settings, {picture}).bytes);
      ASSERT_EQ(d.frames.size(), 1u);
      EXPECT_EQ(d.format, chroma == VideoChroma::k444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P);
      std::vector<int> errors;
      // Every seventh row is plenty: 172 rows of 1600 pixels give 275,200 errors to sort. The
      // column step stays 1 because the edges run across the columns.
      for (int y = 0; y < 1200; y += 7) {
        for (int x = 0; x < 1600; ++x) {
          const Rgb8 want = palette.rgb[picture.pixels[static_cast<size_t>((y / 6) * 320 + x / 5)]];
          errors.push_back(LargestError(d.frames[0][static_cast<size_t>(y * 1600 + x)], want));
        }
      }
      std::sort(errors.begin(), errors.end());
      worst[chroma == VideoChroma::k444] = errors[errors.size() * 99 / 100];  // all but the noisiest 1%
    }
    // The lower bound proves that the picture is hard enough; without it, the 4:4:4 check could
    // pass on a picture that 4:2:0 holds just as well.
    EXPECT_GT(worst[0], 30) << "4:2:0 cannot hold these edges";
    EXPECT_LE(worst[1], 8) << "4:4:4 holds them within the codec's noise";
  }
}

TEST(VideoWriter, AnUnchangedPictureIsNotConvertedAgainAndItsFrameRepeats) {
  std::vector<platform::Picture> pictures;
  // Pictures 0 to 3 are alike but for sequence and time, and so are 4 and 5: six frames from two
  // conversions.
  for (uint64_t i = 0; i < 6; ++i) pictures.push_back(Quadrants(i, i < 4 ? kColours : kOtherColours));
  const Encoded e = Encode(VideoContainer::kMatroska, Sized(320, 240), pictures);
  EXPECT_EQ(e.frames, 6u);
  EXPECT_EQ(e.pictures, 2u);
  EXPECT_EQ(Decode(e.bytes).frames.size(), 6u) << "constant frame rate: every frame is in the stream";
}

platform::TextScreen TextSaying(const std::string& text, platform::MachineTime time) {
  platform::TextScreen screen;
  // The whole page is set to blanks first, because the text covers only its first cells.
  for (uint32_t at = 0; at < platform::kTextPageBytes; at += 2) {
    screen.cells[at] = ' ';
    screen.cells[at + 1] = platform::kTextBlankAttribute;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    screen.cells[2 * i] = static_cast<uint8_t>(text[i]);
    // The high digit 1 is the blue background and the low digit the letter's colour, counting up
    // from 0. A text longer than 16 letters would carry into the background.
    screen.cells[2 * i + 1] = static_cast<uint8_t>(0x10 + i);  // colours on blue
  }
  screen.time = time;
  return screen;
}

// The start text takes the first frame (the first graphics period's picture
// gives up its one frame), the exit text's screens the frames after the
// last picture; each is the card's 720x400 picture, here exactly doubled.
TEST(VideoWriter, TextScreensAreScaledIntoTheFrameTheStartTextFirst) {
  MemorySink sink(true);
  VideoWriter writer;
  VideoSettings settings = Sized(1440, 800);
  settings.quality = VideoQuality::kLossless;
  settings.name = "test";
  // The writer is driven directly because Encode passes on graphics pictures only, and the order
  // of text and graphics calls is what is tested.
  ASSERT_EQ(writer.Open(sink, VideoContainer::kMatroska, settings, &sink), "");
  const platform::TextScreen start = TextSaying("Run", 0);
  writer.ScanOutTextAtModeSet(start);
  // This picture is not seen in the video: the start text scanned out before it holds the first
  // frame.
  writer.ScanOut(Quadrants(0, kColours));
  writer.ScanOut(Quadrants(1, kOtherColours));
  const platform::TextScreen exit = TextSaying("Bye", 3 * kPeriod);
  writer.ScanOutText(exit);
  platform::TextScreen later = exit;
  // Only time and frame number move on while the cells stay the same, so a new frame is due but no
  // new conversion.
  later.time = 4 * kPeriod;
  later.frame = 1;
  writer.ScanOutText(later);
  ASSERT_EQ(writer.Finish(), "");
  EXPECT_EQ(writer.frames(), 4u);
  // The start text, the second picture and the exit text.
  EXPECT_EQ(writer.pictures(), 3u) << "the held exit text is converted once";

  const Decoded d = Decode(sink.bytes());
  ASSERT_EQ(d.frames.size(), 4u);
  // Frame 1 is left out here, being a graphics picture, and is checked after the loop. Frame 3 is
  // compared with the first exit screen because the held one must look the same.
  for (const auto& [frame, screen] :
       {std::pair<size_t, const platform::TextScreen*>{0, &start}, {2, &exit}, {3, &exit}}) {
    const platform::TextPicture picture = platform::RenderTextScreen(*screen);
    const PaletteColours palette = ConvertPalette(picture.palette, false);
    int wrong = 0;
    for (int y = 0; y < 800; ++y) {
      for (int x = 0; x < 1440; ++x) {
        const uint8_t index = picture.pixels[static_cast<size_t>((y / 2) * 720 + x / 2)];
        wrong += d.frames[frame][static_cast<size_t>(y * 1440 + x)] != palette.rgb[index];
      }
    }
    EXPECT_EQ(wrong, 0) << "frame " << frame;
  }
  const PaletteColours second = ConvertPalette(Quadrants(1, kOtherColours).dac, false);
  // The first pixel lies in the top left quadrant, which is palette entry 1.
  EXPECT_EQ(d.frames[1][0], second.rgb[1]) << "the frame after the start text is the second picture";
}

// An offline run is the same file every time: no container stamps random
// identifiers (Matroska's and WebM's segment and track IDs) or the time.
TEST(VideoWriter, TheSamePicturesMakeTheSameFileInEveryContainer) {
  const std::vector<platform::Picture> pictures{Quadrants(0, kColours), Quadrants(1, kOtherColours)};
  for (const VideoContainer container : {VideoContainer::kMp4, VideoContainer::kMov, VideoContainer::kMatroska,
                                         VideoContainer::kWebm, VideoContainer::kGif}) {
    const Encoded first = Encode(container, Sized(320, 240), pictures, true);
    const Encoded second = Encode(container, Sized(320, 240), pictures, true);
    // Two failed encodings would be empty and therefore equal, so this has to come before the
    // comparison.
    ASSERT_FALSE(first.bytes.empty()) << ContainerName(container);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files byte by byte.
    EXPECT_TRUE(first.bytes == second.bytes) << ContainerName(container);
  }
}

TEST(VideoWriter, Mp4PutsItsIndexFirstOnAFileAndWritesFragmentsOnAStream) {
  const std::vector<platform::Picture> pictures{Quadrants(0, kColours), Quadrants(1, kOtherColours)};
  const Encoded file = Encode(VideoContainer::kMp4, Sized(320, 240), pictures, true);
  auto boxes = TopLevelBoxes(file.bytes);
  // Both iterators point into boxes and must be compared before it is assigned again below, which
  // invalidates them.
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  // With the index ahead of the data a player can start before it has the whole file. The index is
  // complete only at the end, so this order takes a sink that can seek.
  EXPECT_LT(moov, mdat) << "faststart";
  const Encoded stream = Encode(VideoContainer::kMp4, Sized(320, 240), pictures, false);
  boxes = TopLevelBoxes(stream.bytes);
  // The least a fragmented file holds: ftyp, moov, and one moof with its mdat.
  ASSERT_GE(boxes.size(), 4u);
  EXPECT_EQ(boxes[0], "ftyp");
  EXPECT_EQ(boxes[1], "moov");
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "moof"), boxes.end());
  EXPECT_EQ(Decode(stream.bytes).frames.size(), 2u);
}

TEST(VideoWriter, AGifHoldsThePalettePicturesExactlyWithDelaysThatAddUpToTheRun) {
  // 70 pictures (one second at 70.086 Hz), changing every 10th: at most 50
  // GIF frames a second, and only changes make frames.
  std::vector<platform::Picture> pictures;
  for (uint64_t i = 0; i < 70; ++i) {
    std::array<std::array<uint8_t, 3>, 4> colours = kColours;
    // The division drops the units, so the value stays for ten pictures and then rises by 9: 0, 9,
    // up to 54, within the DAC's 63. That makes seven distinct pictures out of 70.
    colours[0][0] = static_cast<uint8_t>(i / 10 * 9);
    pictures.push_back(Quadrants(i, colours));
  }
  // The last tenth is noise (the same each time), which fills the LZW
  // table again and again.
  for (uint64_t i = 60; i < 70; ++i) {
    // Starting from 1 for each picture repeats the same noise, so the last ten still count as one
    // unchanged picture.
    uint32_t noise = 1;
    for (uint8_t& pixel : pictures[i].pixels)
      pixel = static_cast<uint8_t>((noise = noise * 1664525u + 1013904223u) >> 24);
  }
  const Encoded e = Encode(VideoContainer::kGif, Sized(640, 400), pictures);
  ASSERT_FALSE(e.bytes.empty());
  // The signature of the GIF version that has frame delays.
  EXPECT_EQ(std::string(e.bytes.begin(), e.bytes.begin() + 6), "GIF89a");
  const Decoded d = Decode(e.bytes);
  EXPECT_FALSE(d.hasAudio);
  ASSERT_EQ(d.frames.size(), 7u);
  int64_t centiseconds = 0;
  for (size_t f = 0; f < d.frames.size(); ++f) {
    // Frame f shows the picture that began the f-th group of ten.
    const platform::Picture& source = pictures[f * 10];
    const PaletteColours palette = ConvertPalette(source.dac, false);
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        wrong += d.frames[f][static_cast<size_t>(y * 640 + x)] !=
                 palette.rgb[source.pixels[static_cast<size_t>((y / 2) * 320 + x / 2)]];
      }
    }
    EXPECT_EQ(wrong, 0) << "frame " << f;
    // Durations come in the stream's own time base and are added up in hundredths of a second, the
    // unit of GIF delays. The sum should be near 99.88, the length of the 70 periods, with 2
    // allowed either way.
    centiseconds += av_rescale_q(d.durations[f], d.timeBase, {1, 100});
  }
  // 70 periods of 14.27 ms: 99.9 ms short of a second... on the 2 cs grid.
  EXPECT_NEAR(static_cast<double>(centiseconds), 70 * 359200.0 / 25175000 * 100, 2.0);
}

}  // namespace
}  // namespace ironbars::host
