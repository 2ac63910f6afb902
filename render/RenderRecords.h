#pragma once
// The small plain records that drawing commands carry, with the start values
// their initialisers give them. Owners keep them alive for as long as a
// command chain refers to them.
#include <cstdint>

struct TextureDesc;
struct MaterialDesc;

// Fog mode bits: the low two choose the formula.
constexpr int32_t FOGMODE_LINEAR = 1;       // uses start and end
constexpr int32_t FOGMODE_EXPONENTIAL = 2;  // uses density
constexpr int32_t FOGMODE_PIXEL = 4;        // fog table
constexpr int32_t FOGMODE_VERTEX = 8;
constexpr int32_t FOGMODE_RANGE = 0x10;

struct FogDesc {
  uint32_t colour = 0xFFAAAAAAu;
  int32_t mode = FOGMODE_LINEAR | FOGMODE_PIXEL;
  float start = 10.0f;
  float end = 500.0f;
  float density = 0.4f;

  void Init() { *this = FogDesc(); }
  bool operator==(const FogDesc&) const = default;
};

struct ViewportDesc {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 640;
  uint32_t height = 480;
  float minZ = 0.0f;
  float maxZ = 1.0f;

  void Init() { *this = ViewportDesc(); }
  // All six fields equal, the two depths compared as floats.
  static bool Equals(const ViewportDesc& a, const ViewportDesc& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.minZ == b.minZ && a.maxZ == b.maxZ;
  }
};

// Buffers that a clear touches.
constexpr int32_t CLEAR_COLOUR = 1;
constexpr int32_t CLEAR_DEPTH = 2;
constexpr int32_t CLEAR_STENCIL = 4;

struct ClearValues {
  uint32_t colour = 0;
  float z = 1.0f;
  float stencil = 0.0f;  // truncated to an integer when used
  int32_t flags = CLEAR_COLOUR | CLEAR_DEPTH;
};

// Apply flags of a ZModeDesc.
constexpr int32_t ZAPPLY_MODE = 1;
constexpr int32_t ZAPPLY_COMPARE = 2;
// Z modes.
constexpr int32_t ZMODE_TEST_WRITE = 1;
constexpr int32_t ZMODE_TEST_ONLY = 2;
constexpr int32_t ZMODE_WRITE_ONLY = 4;
constexpr int32_t ZMODE_OFF = 8;
// Compare functions.
constexpr int32_t ZCMP_LESS = 1;
constexpr int32_t ZCMP_LESS_EQUAL = 2;
constexpr int32_t ZCMP_EQUAL = 4;
constexpr int32_t ZCMP_GREATER_EQUAL = 8;
constexpr int32_t ZCMP_GREATER = 16;
constexpr int32_t ZCMP_ALWAYS = 32;
constexpr int32_t ZCMP_NEVER = 64;

struct ZModeDesc {
  int32_t apply = ZAPPLY_MODE | ZAPPLY_COMPARE;
  int32_t mode = ZMODE_OFF;
  int32_t compare = ZCMP_LESS_EQUAL;
  bool operator==(const ZModeDesc&) const = default;
};

// Kinds of vertex processing.
constexpr int32_t VSKIND_ASSEMBLED = 0;
constexpr int32_t VSKIND_FIXED = 1;
constexpr int kShaderConstantRequests = 6;

struct VertexShaderDesc {
  int32_t kind = VSKIND_FIXED;
  // The device shader; for fixed-function processing the vertex format code.
  uint32_t handle = 0;
  uint32_t vertexFormat = 0;
  const char* source = nullptr;
  // Non-zero requests make the draw commands load shader constants first:
  // 1 c0-c3 transposed world x view x projection, 2 c4 (0, 0, -1, 0),
  // 3 c5-c8 inverse world, 4 c9 (0, 0.5, 1, -1), 5 nothing,
  // 6 c11-c14 transposed world.
  int32_t constants[kShaderConstantRequests] = {};

  void Init() { *this = VertexShaderDesc(); }
};

struct PixelShaderDesc {
  uint32_t handle = 0;
  const char* source = nullptr;
};

// The mouse cursor: the material it is drawn with and its position.
struct CursorDesc {
  MaterialDesc* material = nullptr;
  intptr_t ownerWords[2] = {};  // not read by the renderer
  int32_t x = 0;
  int32_t y = 0;
};

// A video played into a texture.
struct VideoRequest {
  intptr_t ownerWords[2] = {};  // not read by the renderer
  double position = 0.0;        // seconds, for a seek
  int32_t ended = 0;            // written by the ended query
  TextureDesc* texture = nullptr;
  const char* fileName = nullptr;
};

// A line of text drawn at (x, y) pixels.
struct TextDesc {
  float x = 0.0f;
  float y = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  const char* text = nullptr;
};

// A picture file written from the render target or a texture.
struct ImageFileDesc {
  const char* fileName = nullptr;
  int32_t origin = 0;  // open kind of the file, as for every file name
  int32_t unused = 0;
  int32_t slot = -1;   // the texture to save (texture capture only)
};
