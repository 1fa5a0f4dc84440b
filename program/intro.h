#pragma once
// The program image: one Intro owns every subsystem's state with its values
// at load, and runs the program from entry (start-up) through the scene
// sequence to the single shutdown path. A fresh Intro is a freshly loaded
// program.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "audio/player/player.h"
#include "audio/synth/synthesizer.h"
#include "platform/pc.h"
#include "raster/quad.h"
#include "runtime/frame_clock.h"
#include "runtime/palette.h"
#include "scenes/closing/closing_scene.h"
#include "scenes/model/model_scene.h"
#include "scenes/opening/camera.h"
#include "scenes/opening/opening_frame.h"

namespace ironbars::program {

inline constexpr std::string_view kStartText = "Run for your life...$";
inline constexpr std::string_view kMemoryFailureText = "    ...and we ran outta memory!$";

// Exit codes the program passes to DOS.
inline constexpr uint8_t kExitNormal = 0;
inline constexpr uint8_t kExitOutOfMemory = 1;

struct RuntimeState {
  uint16_t CardPort = 0x220;
  uint32_t CardWriteAddress = 0;  // bytes synthesized into card memory; non-zero means the music is on
  uint16_t ProgramPrefix = 0;
  uint16_t WorkBufferSegment = 0;
  uint16_t FrameBufferSegment = 0;
  uint16_t DepthBufferSegment = 0;
};

// The hand-over records the scenes share with the rasterizer.
struct SequenceState {
  raster::QuadCornerList QuadCorners{};
  raster::EdgeTables EdgeTables{};
};

class Intro {
 public:
  static constexpr uint16_t kOwnBlockParagraphs = 12'500;  // 200,000 bytes with the prefix
  static constexpr uint16_t kWorkBufferParagraphs = 4096;  // 65,536 bytes
  static constexpr uint16_t kFrameBufferParagraphs = 4096;
  static constexpr uint16_t kDepthBufferParagraphs = 8192;  // 131,072 bytes
  static constexpr uint32_t kBlockBytes = platform::kBlockBytes;
  static constexpr uint32_t kDepthBufferBytes = 131'072;
  static constexpr int kInterludeFrames = 45;

  explicit Intro(platform::Pc& pc);
  Intro(const Intro&) = delete;
  Intro& operator=(const Intro&) = delete;

  // The program entry. Never returns: it ends in the DOS exit service.
  [[noreturn]] void Main();

  bool MusicOn() const { return runtime.CardWriteAddress != 0; }
  std::span<uint8_t, kBlockBytes> WorkBuffer() {
    return pc_.Memory(runtime.WorkBufferSegment, kBlockBytes).first<kBlockBytes>();
  }
  std::span<uint8_t, kBlockBytes> FrameBuffer() {
    return pc_.Memory(runtime.FrameBufferSegment, kBlockBytes).first<kBlockBytes>();
  }
  std::span<uint8_t, kDepthBufferBytes> DepthBuffer() {
    return pc_.Memory(runtime.DepthBufferSegment, kDepthBufferBytes).first<kDepthBufferBytes>();
  }

  RuntimeState runtime;
  runtime::PaletteToolkit palette;
  runtime::FrameClock frameClock;
  SequenceState sequence;
  scenes::opening::CameraState camera;
  scenes::opening::CameraScript cameraScript;
  scenes::opening::OpeningFrame openingFrame;
  scenes::model::ModelScene modelScene;
  scenes::closing::ClosingScene closingScene;
  audio::synth::Synthesizer synthesizer;
  audio::player::Player player;

 private:
  void StartUp();
  // Returns when the presentation is over: after the last scene, or at once
  // on Esc.
  void RunSceneSequence();
  bool EscPressed();
  [[noreturn]] void Shutdown();

  platform::Pc& pc_;
};

}  // namespace ironbars::program
