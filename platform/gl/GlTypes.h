#pragma once
// The vocabulary of the OpenGL device layer: formats, render-state values,
// lights and texture-stage settings in plain types, so that the renderer
// above it never sees an OpenGL or SDL header.
#include <cstdint>
#include <string>

namespace gl {

// Colour formats of a back buffer or a texture.
enum class PixelFormat { kUnknown, kRGB565, kARGB1555, kARGB4444, kRGB888, kXRGB8888, kARGB8888, kDXT1, kDXT5 };
// Depth buffer formats.
enum class DepthFormat { kUnknown, kD16, kD15S1, kD24X8, kD24X4S4, kD24S8, kD32 };

struct BackBufferDesc {
  int32_t width = 640;
  int32_t height = 480;
  PixelFormat colour = PixelFormat::kXRGB8888;
  DepthFormat depth = DepthFormat::kD16;
  int32_t samples = 0;  // 0 = no multisampling, else 2 or 4
  bool fullScreen = false;
  int32_t refreshRate = 0;
};

// One display mode of a display: its size and bytes per pixel (0 when the
// display does not tell; a size of 0 means that it takes any size).
struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerPixel = 0;
};

// What a context on this machine offers.
struct AdapterProperties {
  std::string vendor;
  std::string renderer;
  std::string version;
  int32_t glMajor = 0;
  int32_t glMinor = 0;
  bool software = false;         // the rasteriser and vertex processing run on the CPU
  int32_t textureUnits = 0;      // fixed-function texture units
  int32_t maxTextureSize = 0;
  float maxAnisotropy = 0.0f;    // 0 without anisotropic filtering
  bool modulateAdd = false;      // a combiner that computes a x b + c (smooth add)
  bool compressedTextures = false;
  bool radialFog = false;        // fog from the eye distance instead of depth
  bool vertexPrograms = false;   // assembly vertex programs
  bool fragmentPrograms = false;  // assembly fragment programs
  bool colour32Target = false;   // 8888 and 565 colour buffers can be drawn into
  bool colour16Target = false;
  bool rgb565TextureTarget = false;
  int64_t textureMemoryKB = 0;   // 0 when the driver does not tell
};

enum class DeviceStatus { kOk, kLost, kNeedsReset };

enum class Compare { kNever, kLess, kEqual, kLessEqual, kGreater, kNotEqual, kGreaterEqual, kAlways };
enum class BlendFactor {
  kZero, kOne, kSrcColour, kInvSrcColour, kSrcAlpha, kInvSrcAlpha, kDestColour, kInvDestColour
};
// Which faces are culled, by their winding on the screen (y down).
enum class CullFaces { kNone, kClockwise, kCounterClockwise };
enum class FogFormula { kNone, kLinear, kExponential };
enum class Transform { kWorld, kView, kProjection };

struct LightDesc {
  bool directional = false;
  float diffuse[4] = {};
  float ambient[4] = {};
  float specular[4] = {};
  float position[3] = {};
  float direction[3] = {0, 0, 1};
  float range = 0.0f;
  float attenuation[3] = {1, 0, 0};
};

struct MaterialColours {
  float diffuse[4] = {1, 1, 1, 1};
  float ambient[4] = {1, 1, 1, 1};
  float specular[4] = {};
  float emissive[4] = {};
  float power = 0.0f;
};

// Texture-stage combiner operations and arguments.
enum class StageOp {
  kDisable, kSelectArg1, kSelectArg2, kAdd, kAddSmooth, kModulate, kModulate2x,
  kBlendTextureAlpha, kBlendDiffuseAlpha, kBlendFactorAlpha, kBlendCurrentAlpha
};
enum class StageArg { kTexture, kDiffuse, kCurrent, kFactor };
struct StageCombiner {
  StageOp op = StageOp::kModulate;
  StageArg arg1 = StageArg::kTexture;
  StageArg arg2 = StageArg::kCurrent;
  bool complementArg1 = false;  // 1 - value (alpha only)
  bool complementArg2 = false;
};

enum class MipFilter { kNone, kPoint, kLinear };
struct SamplerDesc {
  bool linearMin = false;
  bool linearMag = false;
  bool anisotropic = false;
  float maxAnisotropy = 1.0f;
  MipFilter mip = MipFilter::kNone;
  float lodBias = 0.0f;
  bool wrapU = true;
  bool wrapV = true;
};

// Where a stage's texture coordinates come from.
enum class TexCoordSource { kVertex, kCameraNormal, kCameraPosition, kCameraReflection };

enum class Primitive { kTriangleList, kTriangleStrip, kPointList };

// Vertices for a draw: from memory (data) or from a device buffer (buffer,
// with byte offset), laid out by a flexible vertex format code.
struct VertexSource {
  const void* data = nullptr;
  uint32_t buffer = 0;
  size_t offset = 0;
  int32_t stride = 0;
  uint32_t format = 0;
};
// 16-bit indices from memory or a device buffer.
struct IndexSource {
  const uint16_t* data = nullptr;
  uint32_t buffer = 0;
  int32_t first = 0;  // first index used
};

}  // namespace gl
