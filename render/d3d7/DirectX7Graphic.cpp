// The DirectX 7 build's renderer: construction, the command filter, the
// device queries, initialisation and the frame bracket.
#include "render/d3d7/DirectX7Graphic.h"

#include <cstdio>
#include <cstdlib>

#include "core/Log.h"
#include "platform/gl/GlPlatform.h"
#include "render/glstate/GlAdapterInfo.h"
#include "render/glstate/GlStateApply.h"

namespace {

gl::PixelFormat BackBufferFormat(int32_t colourBits, int32_t alphaBits) {
  if (colourBits == 16) {
    if (alphaBits == 1) return gl::PixelFormat::kARGB1555;
    if (alphaBits == 4) return gl::PixelFormat::kARGB4444;
    return gl::PixelFormat::kRGB565;
  }
  if (colourBits == 24) return gl::PixelFormat::kRGB888;
  return alphaBits == 8 ? gl::PixelFormat::kARGB8888 : gl::PixelFormat::kXRGB8888;
}

gl::DepthFormat DepthBufferFormat(int32_t depthBits, int32_t stencilBits) {
  if (depthBits == 24) {
    if (stencilBits == 8) return gl::DepthFormat::kD24S8;
    if (stencilBits == 4) return gl::DepthFormat::kD24X4S4;
    return gl::DepthFormat::kD24X8;
  }
  if (depthBits == 32) return gl::DepthFormat::kD32;
  return stencilBits == 1 ? gl::DepthFormat::kD15S1 : gl::DepthFormat::kD16;
}

// Commands whose answer is the data word itself.
bool AnswersInDataWord(int32_t op) {
  return op == GC_GetWorldMatrix || op == GC_GetViewMatrix || op == GC_GetProjectionMatrix ||
         op == GC_GetMaterial || op == GC_GetLights;
}

}  // namespace

DirectX7Graphic::DirectX7Graphic(int32_t textureCapacity)
    : textures_(size_t(textureCapacity > 0 ? textureCapacity : 0), 0) {
  std::string error;
  videoStarted_ = gl::StartVideo(&error);
  if (!videoStarted_) OutputDebugText("DX7 : Unable to initialize D3DX");
  colourCombiner_[1].op = gl::StageOp::kDisable;
}

DirectX7Graphic::~DirectX7Graphic() {
  if (device_.Exists()) {
    textFont_.Drop(device_);
    device_.SetStageTexture(0, 0);
    device_.SetStageTexture(1, 0);
    for (uint32_t& texture : textures_) {
      device_.ReleaseTexture(texture);
      texture = 0;
    }
    device_.Destroy();
  }
  if (videoStarted_) gl::StopVideo();
}

bool DirectX7Graphic::IgnoresOp(int32_t op) {
  switch (op) {
    case GC_OpenVideo: case GC_PlayVideo: case GC_SetVideoPosition: case GC_StopVideo:
    case GC_CloseVideo: case GC_ShowCursor: case GC_HideCursor: case GC_BeginRenderToTexture:
    case GC_EndRenderToTexture: case GC_FlagOff: case GC_FlagOn: case GC_SetTargetClearValues:
    case GC_Screenshot: case GC_SaveTextureImage:
      return true;
    default:
      return op >= GC_CreateVertexShader && op <= GC_ReleaseIndexedMesh2;
  }
}

void DirectX7Graphic::Execute(GraphicCommand* chain) {
  // The next word is read after the command ran.
  for (GraphicCommand* c = chain; c; c = c->next) {
    const int32_t op = c->op;
    if (IgnoresOp(op)) continue;
    if (op == GC_IsVideoEnded) {
      if (c->data) static_cast<VideoRequest*>(c->data)->ended = 1;
      continue;
    }
    if (op == GC_BeginFrame) {
      // No lost-device check and no reset of the queue's face count.
      DeviceBeginFrame();
      continue;
    }
    // Cube textures are made plain from the first picture.
    if (op == GC_LoadTexture && c->data) static_cast<TextureDesc*>(c->data)->flags &= ~TEXFLAG_CUBE;
    GraphicCommand one{op, c->data, nullptr};
    MultiApiGraphic::Execute(&one);
    if (AnswersInDataWord(op)) c->data = one.data;
  }
}

bool DirectX7Graphic::ProbeProperties() {
  return glstate::ProbeProperties(device_, videoStarted_, &propertiesKnown_, &properties_,
                                  "DX7 : no device can be made");
}

int32_t DirectX7Graphic::GetAdapterCount() { return videoStarted_ ? gl::DisplayCount() : 0; }

uint32_t DirectX7Graphic::GetDisplayModes(int32_t adapter) {
  if (!videoStarted_ || adapter < 0 || adapter >= gl::DisplayCount()) return 0;
  // Every display shows 640 x 480: in that mode when it has it, else in a
  // window of that size or on the whole screen with the picture scaled into
  // it (the device keeps its aspect).
  return MODE_640x480;
}

void DirectX7Graphic::GetDeviceInfo(DeviceInfo* info) {
  if (!info) return;
  const int32_t adapter = info->adapter;
  *info = DeviceInfo();
  info->adapter = adapter;
  info->displayModes = GetDisplayModes(adapter);
  if (!ProbeProperties()) return;
  const gl::AdapterProperties& p = properties_;
  // Version numbers of the context and of the driver, as the version text
  // gives them ("4.5 (Compatibility Profile) Mesa 22.3.6" -> 4, 5, 22, 3).
  glstate::VersionNumbersOf(p.version, info->driverVersion);
  glstate::IdentifierOf(p.vendor, p.renderer, info->deviceIdentifier);
  glstate::CopyText(info->driver, sizeof info->driver, p.version);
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

void DirectX7Graphic::FillCaps(DeviceCaps* caps) const {
  const gl::AdapterProperties& p = properties_;
  glstate::FillCommonCaps(caps, p);
  // No cube textures and no anisotropic filtering.
  caps->textureFeatures = 0x1 | 0x8 | 0x10 | 0x40 | 0xC00 | 0x1000000 | 0x7000;
  caps->anisotropy = 0;
  caps->renderTarget16 = 0;
}

void DirectX7Graphic::GetDeviceCaps(DeviceCaps* caps) {
  if (!caps) return;
  const int32_t adapter = caps->adapter;
  const int32_t unused = caps->unused;
  *caps = DeviceCaps();
  caps->adapter = adapter;
  caps->unused = unused;
  if (!ProbeProperties()) return;
  FillCaps(caps);
}

int32_t DirectX7Graphic::Init(int32_t adapter, uint32_t flags, void* window, int32_t colourBits,
                              int32_t alphaBits, int32_t depthBits, int32_t stencilBits,
                              int32_t backBufferCount, int32_t width, int32_t height, int32_t refreshRate) {
  // A new frame semaphore on every call, given once.
  frameOpen_ = false;
  frameSemaphore_ = std::make_unique<std::binary_semaphore>(0);
  frameSemaphore_->release();
  if (!window) {
    OutputDebugText("DirectXGraphic : Cannot init Dx without window handle !");
    return 0;
  }
  fullScreen_ = (flags & 0x1) != 0;
  if (!videoStarted_) return 0;
  gl::BackBufferDesc desc;
  desc.width = width;
  desc.height = height;
  desc.fullScreen = fullScreen_;
  desc.refreshRate = refreshRate;
  desc.colour = BackBufferFormat(colourBits, alphaBits);
  desc.depth = DepthBufferFormat(depthBits, stencilBits);
  std::string error;
  // The device is made once; a further Init gives it the new back buffer
  // and keeps its textures.
  const bool made = device_.Exists() ? device_.Reset(desc, &error) : device_.Create(window, desc, &error);
  if (!made) {
    Log("DX7 : no device (%s)\n", error.c_str());
    return 0;
  }
  textFont_.Make(device_);
  properties_ = device_.Properties();
  propertiesKnown_ = true;
  arguments_ = InitArguments{adapter, flags, window, colourBits, alphaBits, depthBits,
                             stencilBits, backBufferCount, width, height, refreshRate};
  ApplyStartStates();
  return 1;
}

void DirectX7Graphic::ApplyStartStates() {
  ResetStateCaches();
  gl::Device& d = device_;
  d.SetLighting(false);
  d.SetBlending(true);
  d.SetAlphaTest(false);
  d.SetAlphaTestFunction(gl::Compare::kGreater, 0);
  d.SetDepthTest(true);
  d.SetDepthWrite(true);
  d.SetDepthCompare(gl::Compare::kLessEqual);
  depthTest_ = depthWrite_ = true;
  d.SetFogEnabled(false);
  d.SetDither(true);
  ApplyFog(fog_, true);
  ClearValues clear;
  clear.colour = 0x000000AAu;
  clear.z = 1.0f;
  clear.stencil = 0.0f;
  clear.flags = CLEAR_COLOUR | CLEAR_DEPTH;
  ExecuteOne(GC_SetClearValues, &clear);
  d.SetDepthBias(0);
  d.SetCull(gl::CullFaces::kCounterClockwise);
  d.SetWireframe(false);
  // The one texture stage; the second stays off.
  colourCombiner_[1].op = gl::StageOp::kDisable;
  d.SetStageTexture(1, 0);
  d.SetStageColour(1, colourCombiner_[1]);
  // The start material applied whole.
  {
    MaterialDesc& m = appliedMaterial_;
    glstate::ApplyStartMaterial(d, m, {m.depth, depthTest_, depthWrite_}, false, &appliedFlags_);
    ApplyMaterialStages(m, true);
  }
  d.SetClipping(true);
  // Lights: the renderer's own set, all four off.
  startLights_.Clear();
  startLights_.set = &ownLights_;
  for (int i = 0; i < kMaxLights; ++i) d.EnableLight(i, false);
  ExecuteOne(GC_SetLights, nullptr);
  ExecuteOne(GC_SetLights, &startLights_);
  d.SetLighting(false);
  gl::MaterialColours colours;
  d.SetMaterial(colours);
  ownCaps_ = DeviceCaps();
  ownCaps_.adapter = arguments_.adapter;
  FillCaps(&ownCaps_);
  ViewportDesc viewport;
  viewport.width = uint32_t(arguments_.width);
  viewport.height = uint32_t(arguments_.height);
  ExecuteOne(GC_SetViewport, &viewport);
  d.SetViewport(0, 0, arguments_.width, arguments_.height, 0.0f, 1.0f);
}

void DirectX7Graphic::DeviceBeginFrame() {
  if (!device_.Exists() || !frameSemaphore_) return;
  if (frameOpen_) {
    Log("DX7 : frame begun twice\n");
    return;
  }
  frameSemaphore_->acquire();
  frameOpen_ = true;
}

void DirectX7Graphic::DeviceEndFrame() {
  if (!frameOpen_) return;
  frameOpen_ = false;
  frameSemaphore_->release();
}

void DirectX7Graphic::DevicePresent() {
  // Full screen flips, windowed updates the window: both show the back buffer.
  if (device_.Exists()) device_.Present();
}

void DirectX7Graphic::DeviceClear(int32_t flags, uint32_t colour, float z, int32_t stencil) {
  if (!device_.Exists()) return;
  // A depth buffer without stencil bits leaves the stencil out of the clear.
  const bool hasStencil = arguments_.stencilBits > 0;
  device_.Clear((flags & CLEAR_COLOUR) != 0, (flags & CLEAR_DEPTH) != 0,
                hasStencil && (flags & CLEAR_STENCIL) != 0, colour, z, stencil);
}

bool DirectX7Graphic::ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* argb) {
  return device_.Exists() && device_.ReadPixels(x, y, width, height, argb);
}

uint32_t DirectX7Graphic::TextureOfSlot(int32_t slot) const {
  return slot >= 0 && slot < int32_t(textures_.size()) ? textures_[size_t(slot)] : 0;
}

int32_t DirectX7Graphic::TexturesInUse() const {
  int32_t n = 0;
  for (uint32_t t : textures_) n += t != 0;
  return n;
}

int32_t DirectX7Graphic::TakeTextureSlot() {
  for (size_t i = 0; i < textures_.size(); ++i)
    if (textures_[i] == 0) return int32_t(i);
  return -1;
}
