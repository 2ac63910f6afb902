// The profiles of the two builds' device renderers: the game build's, and
// the DirectX 7 build's with what its device lacks.
#include "render/gl/DeviceProfile.h"

#include <initializer_list>
#include <string>

#include "platform/gl/GlPlatform.h"
#include "render/gl/DirectXGraphic.h"
#include "render/glstate/GlAdapterInfo.h"

namespace {

// The game build ---------------------------------------------------------

void GameDeviceInfo(DeviceInfo* info, const gl::AdapterProperties& p) {
  glstate::CopyText(info->description, sizeof info->description, p.vendor + " " + p.renderer);
  // Every context rasterises; a renderer that is not a software one also
  // transforms and lights in hardware.
  info->deviceKinds = DEVICE_HARDWARE_RASTER;
  glstate::CopyText(info->deviceName, sizeof info->deviceName, "DX8 HAL");
  if (!p.software) {
    info->deviceKinds |= DEVICE_HARDWARE_TNL;
    glstate::CopyText(info->deviceName, sizeof info->deviceName, "DX8 TnL HAL");
  }
  if (!p.colour32Target) info->displayModes &= ~MODE_32BIT_MASK;
  if (!p.colour16Target) info->displayModes &= ~MODE_16BIT_MASK;
}

void GameCaps(DeviceCaps* caps, const gl::AdapterProperties& p) {
  int32_t features = kFeatureMipMaps | kFeatureLinearMipFilter | kFeatureLodBias | kFeatureLinearFilter |
                     kFeatureCubeTextures | kFeatureWrapAddressing | kFeatureIndependentUV |
                     kFeatureCoordinateGeneration;
  if (p.maxAnisotropy > 0.0f) features |= kFeatureAnisotropicFilter;
  caps->textureFeatures = features;
  caps->anisotropy = 0;
  if (p.maxAnisotropy > 0.0f) caps->anisotropy = p.maxAnisotropy < 3.0f ? int32_t(p.maxAnisotropy) : 2;
  caps->renderTarget16 = p.rgb565TextureTarget ? 1 : 0;
}

// Full screen: the format of the bits asked for (unknown when none fits);
// windowed: the display's current depth. Multisampling from flags 0x10
// (2 samples) and 0x20 (4).
bool GameBackBuffer(int32_t adapter, uint32_t flags, int32_t colourBits, int32_t alphaBits, int32_t depthBits,
                    int32_t stencilBits, gl::BackBufferDesc* desc) {
  desc->samples = (flags & 0x20) ? 4 : (flags & 0x10) ? 2 : 0;
  if (desc->fullScreen) {
    desc->colour = DirectXGraphic::BackBufferFormat(colourBits, alphaBits);
  } else {
    gl::DisplayMode current;
    if (!gl::CurrentDisplayMode(adapter, &current)) return false;
    desc->colour = current.bytesPerPixel == 2   ? gl::PixelFormat::kRGB565
                   : current.bytesPerPixel == 3 ? gl::PixelFormat::kRGB888
                                                : gl::PixelFormat::kXRGB8888;
  }
  desc->depth = DirectXGraphic::DepthBufferFormat(depthBits, stencilBits);
  return true;
}

// The DirectX 7 build ----------------------------------------------------

// 640x480 in 16 bits on every display that lists any mode: in that mode
// when the display has it, else in a window of that size or on the whole
// screen with the picture scaled into it (the device keeps its aspect).
// A display with no modes offers nothing.
uint32_t DirectX7ModeMask(const std::vector<gl::DisplayMode>& modes) { return modes.empty() ? 0 : MODE_640x480; }

void DirectX7DeviceInfo(DeviceInfo* info, const gl::AdapterProperties& p) {
  // Every context rasterises; one that is not a software renderer also
  // transforms and lights.
  std::string description = p.vendor + " " + p.renderer;
  if (p.software) {
    info->deviceKinds = 1;
    glstate::CopyText(info->deviceName, sizeof info->deviceName, "DX7 HAL");
    description += " HAL";
  } else {
    info->deviceKinds = 2;
    glstate::CopyText(info->deviceName, sizeof info->deviceName, "DX7 TnL HAL");
    description += " TnL HAL";
  }
  glstate::CopyText(info->description, sizeof info->description, description);
}

void DirectX7Caps(DeviceCaps* caps, const gl::AdapterProperties&) {
  // No cube textures and no anisotropic filtering.
  caps->textureFeatures = kFeatureMipMaps | kFeatureLinearMipFilter | kFeatureLodBias | kFeatureLinearFilter |
                          kFeatureWrapAddressing | kFeatureIndependentUV | kFeatureCoordinateGeneration;
  caps->anisotropy = 0;
  caps->renderTarget16 = 0;
}

// The bits asked for, full screen or windowed, with the nearest format
// where none fits exactly.
bool DirectX7BackBuffer(int32_t, uint32_t, int32_t colourBits, int32_t alphaBits, int32_t depthBits,
                        int32_t stencilBits, gl::BackBufferDesc* desc) {
  if (colourBits == 16) {
    desc->colour = alphaBits == 1   ? gl::PixelFormat::kARGB1555
                   : alphaBits == 4 ? gl::PixelFormat::kARGB4444
                                    : gl::PixelFormat::kRGB565;
  } else if (colourBits == 24) {
    desc->colour = gl::PixelFormat::kRGB888;
  } else {
    desc->colour = alphaBits == 8 ? gl::PixelFormat::kARGB8888 : gl::PixelFormat::kXRGB8888;
  }
  if (depthBits == 24) {
    desc->depth = stencilBits == 8   ? gl::DepthFormat::kD24S8
                  : stencilBits == 4 ? gl::DepthFormat::kD24X4S4
                                     : gl::DepthFormat::kD24X8;
  } else if (depthBits == 32) {
    desc->depth = gl::DepthFormat::kD32;
  } else {
    desc->depth = stencilBits == 1 ? gl::DepthFormat::kD15S1 : gl::DepthFormat::kD16;
  }
  return true;
}

DeviceProfile MakeGame() {
  DeviceProfile p;
  p.displayModeMask = &DirectXGraphic::DisplayModeMask;
  p.deviceInfo = &GameDeviceInfo;
  p.ownCaps = &GameCaps;
  p.backBuffer = &GameBackBuffer;
  return p;
}

DeviceProfile MakeDirectX7() {
  DeviceProfile p;
  p.logName = "DX7";
  p.noDisplayText = "DX7 : Unable to initialize D3DX";
  p.stages = 1;
  // Videos, the hardware cursor, drawing into textures, the flags and
  // target clear values, pictures of the screen and of textures, and
  // everything of shaders and device buffers.
  for (int32_t op : {GC_OpenVideo, GC_PlayVideo, GC_SetVideoPosition, GC_StopVideo, GC_CloseVideo, GC_ShowCursor,
                     GC_HideCursor, GC_BeginRenderToTexture, GC_EndRenderToTexture, GC_FlagOff, GC_FlagOn,
                     GC_SetTargetClearValues, GC_Screenshot, GC_SaveTextureImage})
    p.ignored.set(size_t(op));
  for (int32_t op = GC_CreateVertexShader; op <= GC_ReleaseIndexedMesh2; ++op) p.ignored.set(size_t(op));
  p.deviceBuffers = false;
  p.firstIndex = false;
  p.cubeTextures = false;
  p.compressedTextures = false;
  p.drawIntoTextures = false;
  p.anisotropicFiltering = false;
  p.reflectionMatrix = false;
  p.normalizeNormals = false;
  p.alwaysNeverCompares = false;
  p.shaders = false;
  p.vertexSizes = false;
  p.evaluatesMachine = false;
  p.uploadOptions = false;
  p.textBox = false;
  p.remadeByInit = true;
  p.restoresLostDevice = false;
  p.depthStartStates = true;
  p.displayModeMask = &DirectX7ModeMask;
  p.deviceInfo = &DirectX7DeviceInfo;
  p.ownCaps = &DirectX7Caps;
  p.backBuffer = &DirectX7BackBuffer;
  return p;
}

}  // namespace

const DeviceProfile& DeviceProfile::Game() {
  static const DeviceProfile profile = MakeGame();
  return profile;
}

const DeviceProfile& DeviceProfile::DirectX7() {
  static const DeviceProfile profile = MakeDirectX7();
  return profile;
}
