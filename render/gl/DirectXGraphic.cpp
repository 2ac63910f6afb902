// The renderer's device: construction, the adapter queries, initialisation
// and reset, the restore after a lost device, and the machine evaluation.
#include "render/gl/DirectXGraphic.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/Log.h"
#include "platform/gl/GlPlatform.h"
#include "render/gl/VideoTexture.h"
#include "render/glstate/GlAdapterInfo.h"
#include "render/glstate/GlStateApply.h"

DirectXGraphic::DirectXGraphic(int32_t textureCapacity, int32_t bufferCapacity)
    : textureSlots_(textureCapacity),
      textures_(size_t(textureCapacity > 0 ? textureCapacity : 0), 0),
      bufferSlots_(bufferCapacity),
      buffers_(size_t(bufferCapacity > 0 ? bufferCapacity : 0)) {
  std::string error;
  videoStarted_ = gl::StartVideo(&error);
  if (!videoStarted_) Log("DirectXGraphic : no display layer (%s)\n", error.c_str());
  for (auto& row : textureMatrix_.m)
    for (float& v : row) v = 0.0f;
}

DirectXGraphic::~DirectXGraphic() {
  if (device_.Exists()) {
    textFont_.Drop(device_);
    device_.SetStageTexture(0, 0);
    device_.SetStageTexture(1, 0);
    for (BufferEntry& entry : buffers_) {
      device_.ReleaseBuffer(entry.vertexBuffer);
      device_.ReleaseBuffer(entry.indexBuffer);
      entry = BufferEntry();
    }
    for (uint32_t& texture : textures_) {
      device_.ReleaseTexture(texture);
      texture = 0;
    }
    device_.Destroy();
  }
  if (videoStarted_) gl::StopVideo();
}

bool DirectXGraphic::ProbeProperties() {
  return glstate::ProbeProperties(device_, videoStarted_, &propertiesKnown_, &properties_,
                                  "DirectXGraphic : no OpenGL context can be made");
}

int32_t DirectXGraphic::GetAdapterCount() { return videoStarted_ ? gl::DisplayCount() : 0; }

uint32_t DirectXGraphic::DisplayModeMask(const std::vector<gl::DisplayMode>& modes) {
  static const int kSizes[6][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}, {1600, 1200}};
  uint32_t mask = 0;
  // From the last mode to the first.
  for (auto it = modes.rbegin(); it != modes.rend(); ++it) {
    if (it->width == 0 && it->height == 0) {
      for (const auto& size : kSizes) {
        if (it->bytesPerPixel == 0 || it->bytesPerPixel != 4) mask |= DisplayModeBit(size[0], size[1], false);
        if (it->bytesPerPixel == 0 || it->bytesPerPixel == 4) mask |= DisplayModeBit(size[0], size[1], true);
      }
      continue;
    }
    mask |= DisplayModeBit(it->width, it->height, it->bytesPerPixel == 4);
  }
  return mask;
}

uint32_t DirectXGraphic::GetDisplayModes(int32_t adapter) {
  if (!videoStarted_) return 0;
  return DisplayModeMask(gl::DisplayModes(adapter));
}

void DirectXGraphic::GetDeviceInfo(DeviceInfo* info) {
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

void DirectXGraphic::FillCaps(DeviceCaps* caps, const gl::AdapterProperties& p) const {
  glstate::FillCommonCaps(caps, p);
  int32_t features = 0x1 | 0x8 | 0x10 | 0x40 | 0x200 | 0xC00 | 0x1000000 | 0x7000;
  if (p.maxAnisotropy > 0.0f) features |= 0x400000;
  caps->textureFeatures = features;
  caps->anisotropy = 0;
  if (p.maxAnisotropy > 0.0f) caps->anisotropy = p.maxAnisotropy < 3.0f ? int32_t(p.maxAnisotropy) : 2;
  caps->renderTarget16 = p.rgb565TextureTarget ? 1 : 0;
}

void DirectXGraphic::GetDeviceCaps(DeviceCaps* caps) {
  if (!caps) return;
  const int32_t adapter = caps->adapter;
  const int32_t unused = caps->unused;
  *caps = DeviceCaps();
  caps->adapter = adapter;
  caps->unused = unused;
  if (!ProbeProperties()) return;
  FillCaps(caps, properties_);
}

gl::PixelFormat DirectXGraphic::BackBufferFormat(int32_t colourBits, int32_t alphaBits) {
  if (colourBits == 16) {
    if (alphaBits == 0) return gl::PixelFormat::kRGB565;
    if (alphaBits == 1) return gl::PixelFormat::kARGB1555;
    if (alphaBits == 4) return gl::PixelFormat::kARGB4444;
  } else if (colourBits == 24) {
    return gl::PixelFormat::kRGB888;
  } else if (colourBits == 32) {
    if (alphaBits == 0) return gl::PixelFormat::kXRGB8888;
    if (alphaBits == 8) return gl::PixelFormat::kARGB8888;
  }
  return gl::PixelFormat::kUnknown;
}

gl::DepthFormat DirectXGraphic::DepthBufferFormat(int32_t depthBits, int32_t stencilBits) {
  if (depthBits == 16) {
    if (stencilBits == 0) return gl::DepthFormat::kD16;
    if (stencilBits == 1) return gl::DepthFormat::kD15S1;
  } else if (depthBits == 24) {
    if (stencilBits == 0) return gl::DepthFormat::kD24X8;
    if (stencilBits == 4) return gl::DepthFormat::kD24X4S4;
    if (stencilBits == 8) return gl::DepthFormat::kD24S8;
  } else if (depthBits == 32) {
    return gl::DepthFormat::kD32;
  }
  return gl::DepthFormat::kUnknown;
}

int32_t DirectXGraphic::Init(int32_t adapter, uint32_t flags, void* window, int32_t colourBits,
                             int32_t alphaBits, int32_t depthBits, int32_t stencilBits,
                             int32_t backBufferCount, int32_t width, int32_t height, int32_t refreshRate) {
  if (!videoStarted_) {
    OutputDebugText("DirectXGraphic : Unable to init without DirectX8 !");
    return 0;
  }
  if (!window) {
    OutputDebugText("DirectXGraphic : Cannot init Dx without window handle !");
    return 0;
  }
  gl::BackBufferDesc desc;
  desc.width = width;
  desc.height = height;
  desc.fullScreen = (flags & 0x1) != 0;
  desc.refreshRate = refreshRate;
  desc.samples = (flags & 0x20) ? 4 : (flags & 0x10) ? 2 : 0;
  if (desc.fullScreen) {
    desc.colour = BackBufferFormat(colourBits, alphaBits);
  } else {
    gl::DisplayMode current;
    if (!gl::CurrentDisplayMode(adapter, &current)) return 0;
    desc.colour = current.bytesPerPixel == 2   ? gl::PixelFormat::kRGB565
                  : current.bytesPerPixel == 3 ? gl::PixelFormat::kRGB888
                                               : gl::PixelFormat::kXRGB8888;
  }
  desc.depth = DepthBufferFormat(depthBits, stencilBits);

  std::string error;
  if (device_.Exists()) {
    if (!device_.Reset(desc, &error)) {
      Log("DirectXGraphic : the device cannot be reset (%s)\n", error.c_str());
      return 0;
    }
  } else {
    if (!device_.Create(window, desc, &error)) {
      Log("DirectXGraphic : no OpenGL device (%s)\n", error.c_str());
      return 0;
    }
    // The frame semaphore starts taken and is given once.
    frameSemaphore_.release();
    // The text font is made with the device.
    textFont_.Make(device_);
  }
  properties_ = device_.Properties();
  propertiesKnown_ = true;
  hardwareTnL_ = !properties_.software;
  arguments_ = InitArguments{adapter, flags, window, colourBits, alphaBits, depthBits,
                             stencilBits, backBufferCount, width, height, refreshRate};
  ApplyStartStates();
  return 1;
}

void DirectXGraphic::ApplyStartStates() {
  ResetStateCaches();
  gl::Device& d = device_;
  d.SetLighting(false);
  d.SetBlending(true);
  d.SetAlphaTest(false);
  d.SetAlphaTestFunction(gl::Compare::kGreater, 0);
  d.SetFogEnabled(false);
  d.SetNormalize(false);
  normalizeOn_ = false;
  d.SetLocalViewer(true);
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
  d.SetClipping(true);
  // The start material applied whole.
  reflection_ = false;
  {
    MaterialDesc& m = appliedMaterial_;
    glstate::ApplyStartMaterial(d, m, {m.depth, depthTest_, depthWrite_}, true, &appliedFlags_);
    ApplyMaterialStages(m, true);
  }
  currentPixelShader_ = 0;
  d.SetPixelProgram(0);
  currentProgram_ = 0;
  d.SetVertexProgram(0);
  // Lights: the renderer's own set, all four off.
  startLights_.Clear();
  startLights_.set = &ownLights_;
  for (int i = 0; i < kMaxLights; ++i) d.EnableLight(i, false);
  // The selection of before a reset may be gone: forgotten first, unread.
  ExecuteOne(GC_SetLights, nullptr);
  ExecuteOne(GC_SetLights, &startLights_);
  d.SetLighting(false);
  gl::MaterialColours colours;
  d.SetMaterial(colours);
  // The renderer's own capabilities, and the stages' anisotropy from them.
  ownCaps_ = DeviceCaps();
  ownCaps_.adapter = arguments_.adapter;
  FillCaps(&ownCaps_, properties_);
  for (int stage = 0; stage < 2; ++stage) {
    sampler_[stage].maxAnisotropy = float(ownCaps_.anisotropy > 0 ? ownCaps_.anisotropy : 1);
    d.SetSampler(stage, sampler_[stage]);
  }
  // The cursor is drawn from memory with fixed-function processing.
  ExecuteOne(GC_UploadIndexedMesh, &CursorMesh());
  ViewportDesc viewport;
  viewport.width = uint32_t(arguments_.width);
  viewport.height = uint32_t(arguments_.height);
  ExecuteOne(GC_SetViewport, &viewport);
  d.SetViewport(0, 0, arguments_.width, arguments_.height, 0.0f, 1.0f);
}

void DirectXGraphic::CheckDeviceLost() {
  switch (device_.Status()) {
    case gl::DeviceStatus::kOk:
    case gl::DeviceStatus::kLost:
      // A lost device draws nothing until it can be reset.
      return;
    case gl::DeviceStatus::kNeedsReset: {
      const InitArguments a = arguments_;
      ReleaseVideoResources();
      Init(a.adapter, a.flags, a.window, a.colourBits, a.alphaBits, a.depthBits, a.stencilBits,
           a.backBufferCount, a.width, a.height, a.refreshRate);
      return;
    }
  }
}

void DirectXGraphic::ReleaseVideoResources() {
  for (int32_t slot = 0; slot < int32_t(buffers_.size()); ++slot) {
    BufferEntry& entry = buffers_[size_t(slot)];
    if (entry.kind != 1) continue;
    device_.ReleaseBuffer(entry.vertexBuffer);
    device_.ReleaseBuffer(entry.indexBuffer);
    entry.vertexBuffer = entry.indexBuffer = 0;
    entry.kind = 3;
  }
  lastBufferSlot_ = -1;
}

int32_t DirectXGraphic::EvaluatePC(PcEvaluation* record) {
  if (!record) return 0;
  Log("Begin pc eval\n");
  if (!ProbeProperties()) return 0;
  const gl::AdapterProperties& p = properties_;
  // Drivers that do not tell their memory: a software renderer keeps its
  // textures in main memory; count 64 MB, the most the configuration asks about.
  int64_t kb = p.textureMemoryKB;
  if (kb <= 0) kb = 64 * 1024;
  record->textureMemory = float(kb) * (1.0f / 1024.0f);
  record->hardwareTnL = p.software ? 0 : 1;
  if (!p.software) {
    Log("\t\t->End pc eval\n");
    return 0;
  }
  Log("no TNL : sotware eval\n");
  if (!device_.Exists()) return 0;
  // 43008 vertices of the 3D format, vertex i at x = i >> 13, y = 2i.
  constexpr int32_t kVertices = 43008;
  std::vector<uint8_t> vertices(size_t(kVertices) * 24, 0);
  for (int32_t i = 0; i < kVertices; ++i) {
    float xy[2] = {float(i >> 13), float(2 * i)};
    std::memcpy(&vertices[size_t(i) * 24], xy, sizeof xy);
  }
  gl::VertexSource source;
  source.data = vertices.data();
  source.stride = 24;
  source.format = kVertexFormat3D;
  DeviceSetClipping(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int i = 0; i < 8; ++i) device_.ProcessVertices(source, kVertices);
  device_.Finish();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 25; ++i) {
    device_.ProcessVertices(source, kVertices);
    device_.Finish();
  }
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  if (ms <= 0) ms = 1;
  record->vertexRate = int32_t(1075200 / ms);
  DeviceSetClipping(clipping_);
  Log("\t\t->End pc eval\n");
  return 0;
}

void DirectXGraphic::AcquireFrame() {
  if (frameOpen_) return;  // the frame already holds it
  frameSemaphore_.acquire();
}

void DirectXGraphic::ReleaseFrame() {
  if (frameOpen_) return;
  frameSemaphore_.release();
}

void DirectXGraphic::DeviceBeginFrame() {
  if (!device_.Exists()) return;
  if (frameOpen_) {
    Log("DirectXGraphic : frame begun twice\n");
    return;
  }
  frameSemaphore_.acquire();
  frameOpen_ = true;
  CheckDeviceLost();
  UpdateVideoTexture();
}

void DirectXGraphic::DeviceEndFrame() {
  if (!frameOpen_) return;
  frameOpen_ = false;
  frameSemaphore_.release();
}

void DirectXGraphic::DevicePresent() { device_.Present(); }

void DirectXGraphic::DeviceClear(int32_t flags, uint32_t colour, float z, int32_t stencil) {
  // A depth buffer without stencil bits leaves the stencil out of the clear
  // (asking for it would fail the whole clear).
  const bool hasStencil = arguments_.stencilBits > 0;
  device_.Clear((flags & CLEAR_COLOUR) != 0, (flags & CLEAR_DEPTH) != 0,
                hasStencil && (flags & CLEAR_STENCIL) != 0, colour, z, stencil);
}

bool DirectXGraphic::ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* argb) {
  return device_.ReadPixels(x, y, width, height, argb);
}

uint32_t DirectXGraphic::TextureOfSlot(int32_t slot) const {
  return slot >= 0 && slot < int32_t(textures_.size()) ? textures_[size_t(slot)] : 0;
}

int32_t DirectXGraphic::BufferKind(int32_t slot) const {
  return slot >= 0 && slot < int32_t(buffers_.size()) ? buffers_[size_t(slot)].kind : 0;
}
