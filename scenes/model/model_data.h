#pragma once
// The model scene's built-in set and figure: integer vertices, the faces
// over them, and the working arrays the skeleton, the projection and the
// face pipeline fill each frame.
//
// World units are integers, y up: the platform and corridor floor at y = 0,
// the ceiling at 80, the lower ground at -50; the facade is the plane
// z = -80, the corridor and back room lie at larger z.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ironbars::scenes::model {

struct ModelVertex {
  int32_t x;
  int32_t y;
  int32_t z;
  friend constexpr bool operator==(const ModelVertex&, const ModelVertex&) = default;
};

inline constexpr size_t kWorldVertexCount = 200;
inline constexpr size_t kSceneryVertexCount = 98;
inline constexpr size_t kGateFirstVertex = 98;  // world indices 98-145
inline constexpr size_t kGateVertexCount = 48;
inline constexpr size_t kFigureFirstVertex = 146;  // world indices 146-199
inline constexpr size_t kFigureVertexCount = 54;

// World indices 0-97: the facade, the platform, the lower ground, the
// corridor with its pillars and the back room.
extern const std::array<ModelVertex, kSceneryVertexCount> SceneryVertices;
// The gate in hinge space (the hinge is x = 0, z = 0; the gate extends
// along +x): four bars and two rails.
extern const std::array<ModelVertex, kGateVertexCount> GateModel;

// The figure's movable parts in their own spaces. The limb lists hold only
// the far ends (hand, knee, foot), y being the distance below the pivot.
extern const std::array<ModelVertex, 16> HeadSource;
extern const std::array<ModelVertex, 4> ArmSourcePlusX;
extern const std::array<ModelVertex, 4> ArmSourceMinusX;
extern const std::array<ModelVertex, 4> ThighSourcePlusX;
extern const std::array<ModelVertex, 4> ThighSourceMinusX;
extern const std::array<ModelVertex, 4> ShinSourcePlusX;
extern const std::array<ModelVertex, 4> ShinSourceMinusX;
// Figure slots 16-27 (shoulders, waist, hips) and 36-37 (crotch).
extern const std::array<ModelVertex, 12> TorsoVertices;
extern const std::array<ModelVertex, 2> CrotchVertices;

// Figure slots of the parts.
inline constexpr size_t kHeadSlot = 0;
inline constexpr size_t kTorsoSlot = 16;
inline constexpr size_t kArmPlusXSlot = 28;
inline constexpr size_t kArmMinusXSlot = 32;
inline constexpr size_t kCrotchSlot = 36;
inline constexpr size_t kThighPlusXSlot = 38;
inline constexpr size_t kThighMinusXSlot = 42;
inline constexpr size_t kShinPlusXSlot = 46;
inline constexpr size_t kShinMinusXSlot = 50;

// A face: four world indices, corners 0-3 in stored order.
using FaceCorners = std::array<uint8_t, 4>;

struct TexturedFace {
  FaceCorners corners;
  uint8_t pattern;  // 1-6: which texture coordinate pattern
};

struct FlatFace {
  FaceCorners corners;
  uint8_t colour;
};

inline constexpr size_t kTexturedFaceCount = 51;
inline constexpr size_t kFlatFaceCount = 91;
inline constexpr size_t kEyeFaces[] = {38, 39};  // flat faces coloured by EyeColour

extern const std::array<TexturedFace, kTexturedFaceCount> TexturedFaceList;
extern const std::array<FlatFace, kFlatFaceCount> FlatFaceList;

// The six texture patterns: pairs (u, v) in texels for k = 0-3; pair k
// belongs to the face's stored corner 3 - k.
struct TexturePair {
  uint8_t u;
  uint8_t v;
};
using TexturePattern = std::array<TexturePair, 4>;
extern const std::array<TexturePattern, 6> TexturePatterns;

}  // namespace ironbars::scenes::model
