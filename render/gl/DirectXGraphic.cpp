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

namespace {

// A profile without device buffers gets no buffer slots whatever capacity is asked, and a capacity
// of 0 or below also gives none.
int32_t BufferCapacity(const DeviceProfile& profile, int32_t capacity) {
  return profile.deviceBuffers && capacity > 0 ? capacity : 0;
}

// Commands whose answer is the data word itself.
bool AnswersInDataWord(int32_t op) {
  // Execute runs each command as a copy; for these queries the base class writes the answer into
  // the copy's data word, which must go back to the caller's record.
  return op == GC_GetWorldMatrix || op == GC_GetViewMatrix || op == GC_GetProjectionMatrix ||
         op == GC_GetMaterial || op == GC_GetLights;
}

}  // namespace

DirectXGraphic::DirectXGraphic(int32_t textureCapacity, int32_t bufferCapacity, const DeviceProfile& profile)
    : profile_(profile),
      textureSlots_(textureCapacity),
      textures_(size_t(textureCapacity > 0 ? textureCapacity : 0), 0),
      bufferSlots_(BufferCapacity(profile, bufferCapacity)),
      buffers_(size_t(BufferCapacity(profile, bufferCapacity))) {
  std::string error;
  videoStarted_ = gl::StartVideo(&error);
  if (!videoStarted_) {
    // A profile's own text goes to debug output; without one the layer's error is logged under the
    // profile's log name.
    if (profile_.noDisplayText) OutputDebugText(profile_.noDisplayText);
    else Log("%s : no display layer (%s)\n", profile_.logName, error.c_str());
  }
  for (auto& row : textureMatrix_.m)
    for (float& v : row) v = 0.0f;
  // Stages past the profile's count, stage 1 on the DirectX 7 build, start with their colour op
  // disabled; with two stages the loop does nothing.
  for (int32_t stage = profile_.stages; stage < 2; ++stage) colourCombiner_[stage].op = gl::StageOp::kDisable;
}

DirectXGraphic::~DirectXGraphic() {
  // Only with a live device: the font is dropped and both stages unbound, then every buffer and
  // texture is released and its entry zeroed before the device is destroyed.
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
  // The video layer is stopped only if this renderer started it.
  if (videoStarted_) gl::StopVideo();
}

void DirectXGraphic::Execute(GraphicCommand* chain) {
  // With nothing ignored the chain goes to the base class as a whole, and none of the per-command
  // handling below runs.
  if (profile_.ignored.none()) {
    MultiApiGraphic::Execute(chain);
    return;
  }
  // The next word is read after the command ran.
  for (GraphicCommand* c = chain; c; c = c->next) {
    const int32_t op = c->op;
    if (profile_.Ignores(op)) continue;
    // Without the lost-device restore, BeginFrame goes straight to DeviceBeginFrame instead of
    // through the base class.
    if (op == GC_BeginFrame && !profile_.restoresLostDevice) {
      // No lost-device check and no reset of the queue's face count.
      DeviceBeginFrame();
      continue;
    }
    // Cube textures are made plain from the first picture.
    if (op == GC_LoadTexture && c->data && !profile_.cubeTextures)
      static_cast<TextureDesc*>(c->data)->flags &= ~TEXFLAG_CUBE;
    // The command runs as a one-command chain with a null next, so the base class cannot walk on
    // into commands this filter must drop.
    GraphicCommand one{op, c->data, nullptr};
    MultiApiGraphic::Execute(&one);
    if (AnswersInDataWord(op)) c->data = one.data;
  }
}

int32_t DirectXGraphic::GetVertexSize(uint32_t format) {
  // Without vertex sizes the draw calls take the vertex format code.
  return profile_.vertexSizes ? MultiApiGraphic::GetVertexSize(format) : 0;
}

bool DirectXGraphic::ProbeProperties() {
  const std::string failure = std::string(profile_.logName) + " : no OpenGL context can be made";
  // Callers return early when this fails, leaving their records at their defaults.
  return glstate::ProbeProperties(device_, videoStarted_, &propertiesKnown_, &properties_, failure.c_str());
}

int32_t DirectXGraphic::GetAdapterCount() { return videoStarted_ ? gl::DisplayCount() : 0; }

uint32_t DirectXGraphic::DisplayModeMask(const std::vector<gl::DisplayMode>& modes) {
  static const int kSizes[6][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}, {1600, 1200}};
  uint32_t mask = 0;
  // From the last mode to the first.
  for (auto it = modes.rbegin(); it != modes.rend(); ++it) {
    // A mode of 0 by 0 stands for every size in kSizes: 0 bytes per pixel sets each size's bit
    // both with the third argument false and true, 4 only with it true, any other value only with
    // it false.
    if (it->width == 0 && it->height == 0) {
      for (const auto& size : kSizes) {
        if (it->bytesPerPixel == 0 || it->bytesPerPixel != 4) mask |= DisplayModeBit(size[0], size[1], false);
        if (it->bytesPerPixel == 0 || it->bytesPerPixel == 4) mask |= DisplayModeBit(size[0], size[1], true);
      }
      continue;
    }
    // Any other mode sets one bit, with the third argument true only at 4 bytes per pixel; e.g.
    // 800x600 at 2 bytes gives DisplayModeBit(800, 600, false).
    mask |= DisplayModeBit(it->width, it->height, it->bytesPerPixel == 4);
  }
  return mask;
}

uint32_t DirectXGraphic::GetDisplayModes(int32_t adapter) {
  if (!videoStarted_) return 0;
  // The profile decides the mask: the game build uses DisplayModeMask, the DirectX 7 build offers
  // 640x480 on any display that lists a mode.
  return profile_.displayModeMask(gl::DisplayModes(adapter));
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
  // The profile's part runs last, so it can overwrite the names and description and narrow the
  // display modes, as the game profile does.
  profile_.deviceInfo(info, p);
}

void DirectXGraphic::FillCaps(DeviceCaps* caps, const gl::AdapterProperties& p) const {
  glstate::FillCommonCaps(caps, p);
  // Both profiles overwrite textureFeatures, anisotropy and renderTarget16 after the common caps.
  profile_.ownCaps(caps, p);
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
  // Only exact pairs give a format: 16 bits with 8 alpha, or any count but 16, 24 and 32, gives
  // kUnknown, while 24 bits ignore the alpha.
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
  // Likewise 24-bit depth with 2 stencil bits gives kUnknown, and 32 bits ignore the stencil
  // count.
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
  // The remade semaphore comes before the window check, so even a failing call leaves a new,
  // available semaphore and frameOpen_ false; on this path a missing video layer is caught after
  // the window check and returns 0 with no text.
  if (profile_.remadeByInit) {
    // A new frame semaphore on every call, given once.
    frameOpen_ = false;
    frameSemaphore_ = std::make_unique<std::binary_semaphore>(0);
    frameSemaphore_->release();
  } else if (!videoStarted_) {
    OutputDebugText("DirectXGraphic : Unable to init without DirectX8 !");
    return 0;
  }
  if (!window) {
    OutputDebugText("DirectXGraphic : Cannot init Dx without window handle !");
    return 0;
  }
  // fullScreen_ is set before the back-buffer rule runs, which reads it through desc.
  fullScreen_ = (flags & 0x1) != 0;
  if (!videoStarted_) return 0;
  gl::BackBufferDesc desc;
  desc.width = width;
  desc.height = height;
  desc.fullScreen = fullScreen_;
  desc.refreshRate = refreshRate;
  // The game rule fails only when windowed and the current display mode cannot be read; a
  // full-screen request with no matching format goes on with kUnknown.
  if (!profile_.backBuffer(adapter, flags, colourBits, alphaBits, depthBits, stencilBits, &desc)) return 0;

  std::string error;
  // An existing device is reset to the new back buffer; made marks a device created here, and with
  // it a new font.
  const bool made = !device_.Exists();
  if (!made) {
    if (!device_.Reset(desc, &error)) {
      Log("%s : the device cannot be reset (%s)\n", profile_.logName, error.c_str());
      return 0;
    }
  } else {
    if (!device_.Create(window, desc, &error)) {
      Log("%s : no OpenGL device (%s)\n", profile_.logName, error.c_str());
      return 0;
    }
    if (!profile_.remadeByInit) {
      // The frame semaphore starts taken and is given once.
      frameSemaphore_ = std::make_unique<std::binary_semaphore>(0);
      frameSemaphore_->release();
    }
  }
  // The text font is made with the device (or again by every Init).
  if (made || profile_.remadeByInit) textFont_.Make(device_);
  properties_ = device_.Properties();
  // arguments_ is stored before the start states, which read its size for the viewport and its
  // adapter for the caps, and CheckDeviceLost replays it into Init.
  propertiesKnown_ = true;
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
  // The depth caches are set to match what was sent here, and are flipped again below before the
  // start material's depth is applied.
  if (profile_.depthStartStates) {
    d.SetDepthTest(true);
    d.SetDepthWrite(true);
    d.SetDepthCompare(gl::Compare::kLessEqual);
    depthTest_ = depthWrite_ = true;
  }
  d.SetFogEnabled(false);
  if (profile_.normalizeNormals) {
    d.SetNormalize(false);
    normalizeOn_ = false;
    d.SetLocalViewer(true);
  }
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
  // A stage the device does not have stays off.
  for (int32_t stage = profile_.stages; stage < 2; ++stage) {
    colourCombiner_[stage].op = gl::StageOp::kDisable;
    d.SetStageTexture(stage, 0);
    d.SetStageColour(stage, colourCombiner_[stage]);
  }
  // The start material applied whole: its own states (both depth states
  // forced out), then its texture stages.
  reflection_ = false;
  {
    MaterialDesc& m = appliedMaterial_;
    d.SetTextureFactor(m.textureFactor);
    d.SetAlphaTestFunction(gl::Compare::kGreater, uint8_t(m.alphaRef & 0xFF));
    gl::BlendFactor source, destination;
    if (glstate::BlendFactorsOf(m.blendMode, &source, &destination)) d.SetBlendFactors(source, destination);
    // Each cached depth flag is inverted and the applied mode and compare are zeroed, while z
    // keeps the material's own depth values to apply against them.
    depthTest_ = !depthTest_;
    depthWrite_ = !depthWrite_;
    const ZModeDesc z = m.depth;
    m.depth.mode = 0;
    m.depth.compare = 0;
    ApplyZMode(z, true, true);
    appliedFlags_ = m.flags;
    d.SetAlphaTest((m.flags & MATFLAG_ALPHA_TEST) != 0);
    // Whole application forces sampling and combiners of every stage slot.
    ApplyMaterialStages(m, true);
  }
  if (profile_.shaders) {
    currentPixelShader_ = 0;
    d.SetPixelProgram(0);
    currentProgram_ = 0;
    d.SetVertexProgram(0);
  }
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
  if (profile_.anisotropicFiltering) {
    for (int stage = 0; stage < profile_.stages; ++stage) {
      // Each stage the device has gets the caps' anisotropy, or 1 when it is 0; e.g. a cap of 2
      // gives a limit of 2.0.
      sampler_[stage].maxAnisotropy = float(ownCaps_.anisotropy > 0 ? ownCaps_.anisotropy : 1);
      d.SetSampler(stage, sampler_[stage]);
    }
  }
  // The cursor is drawn from memory with fixed-function processing (a
  // profile without device buffers ignores the upload).
  ExecuteOne(GC_UploadIndexedMesh, &CursorMesh());
  ViewportDesc viewport;
  viewport.width = uint32_t(arguments_.width);
  viewport.height = uint32_t(arguments_.height);
  ExecuteOne(GC_SetViewport, &viewport);
  // The viewport record sets the base class's viewport, and the device gets the same size directly
  // with depth 0 to 1.
  d.SetViewport(0, 0, arguments_.width, arguments_.height, 0.0f, 1.0f);
}

void DirectXGraphic::CheckDeviceLost() {
  // Only kNeedsReset rebuilds: the device buffers are released, then Init, finding the device
  // present, resets it and applies the start states again.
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
    // Only kind-1 entries are released; each is marked kind 3 with both buffer names zeroed.
    if (entry.kind != 1) continue;
    device_.ReleaseBuffer(entry.vertexBuffer);
    device_.ReleaseBuffer(entry.indexBuffer);
    entry.vertexBuffer = entry.indexBuffer = 0;
    entry.kind = 3;
  }
  lastBufferSlot_ = -1;
}

int32_t DirectXGraphic::EvaluatePC(PcEvaluation* record) {
  // Every path returns 0; the results go only into the record.
  if (!record || !profile_.evaluatesMachine) return 0;
  Log("Begin pc eval\n");
  if (!ProbeProperties()) return 0;
  const gl::AdapterProperties& p = properties_;
  // Drivers that do not tell their memory: a software renderer keeps its
  // textures in main memory; count 64 MB, the most the configuration asks about.
  int64_t kb = p.textureMemoryKB;
  if (kb <= 0) kb = 64 * 1024;
  // The memory is recorded in MB: 65536 KB gives 64.
  record->textureMemory = float(kb) * (1.0f / 1024.0f);
  record->hardwareTnL = p.software ? 0 : 1;
  // A device that transforms and lights in hardware skips the vertex measurement and leaves
  // vertexRate untouched.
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
  // Clipping is off while vertices are processed and is restored from clipping_ afterwards; the
  // pause and eight passes come before the clock starts, so only the 25 timed passes count.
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
  // 1075200 is 43008 vertices times 25 passes, so the rate is vertices per millisecond, e.g. 500
  // ms gives 2150; a time under 1 ms counts as 1.
  record->vertexRate = int32_t(1075200 / ms);
  DeviceSetClipping(clipping_);
  Log("\t\t->End pc eval\n");
  return 0;
}

// These pair around work done outside a frame: with a frame open, or before any semaphore exists,
// neither touches the semaphore.
void DirectXGraphic::AcquireFrame() {
  if (frameOpen_ || !frameSemaphore_) return;  // the frame already holds it
  frameSemaphore_->acquire();
}

void DirectXGraphic::ReleaseFrame() {
  if (frameOpen_ || !frameSemaphore_) return;
  frameSemaphore_->release();
}

void DirectXGraphic::DeviceBeginFrame() {
  if (!device_.Exists() || !frameSemaphore_) return;
  // A second begin without an end is logged and dropped instead of acquiring the semaphore this
  // frame already holds, which would block.
  if (frameOpen_) {
    Log("%s : frame begun twice\n", profile_.logName);
    return;
  }
  frameSemaphore_->acquire();
  frameOpen_ = true;
  // With the restore, device loss is checked and the video texture updated while the frame holds
  // the semaphore.
  if (!profile_.restoresLostDevice) return;
  CheckDeviceLost();
  UpdateVideoTexture();
}

void DirectXGraphic::DeviceEndFrame() {
  // An end without an open frame does nothing, so it never releases the semaphore twice.
  if (!frameOpen_) return;
  frameOpen_ = false;
  frameSemaphore_->release();
}

void DirectXGraphic::DevicePresent() {
  // Full screen flips, windowed updates the window: both show the back buffer.
  if (device_.Exists()) device_.Present();
}

void DirectXGraphic::DeviceClear(int32_t flags, uint32_t colour, float z, int32_t stencil) {
  if (!device_.Exists()) return;
  // A depth buffer without stencil bits leaves the stencil out of the clear
  // (asking for it would fail the whole clear).
  const bool hasStencil = arguments_.stencilBits > 0;
  device_.Clear((flags & CLEAR_COLOUR) != 0, (flags & CLEAR_DEPTH) != 0,
                hasStencil && (flags & CLEAR_STENCIL) != 0, colour, z, stencil);
}

bool DirectXGraphic::ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* argb) {
  return device_.Exists() && device_.ReadPixels(x, y, width, height, argb);
}

uint32_t DirectXGraphic::TextureOfSlot(int32_t slot) const {
  // Any slot outside the table, -1 included, gives 0, which callers take as no texture.
  return slot >= 0 && slot < int32_t(textures_.size()) ? textures_[size_t(slot)] : 0;
}

int32_t DirectXGraphic::BufferKind(int32_t slot) const {
  // Likewise kind 0 for a slot outside the buffer table.
  return slot >= 0 && slot < int32_t(buffers_.size()) ? buffers_[size_t(slot)].kind : 0;
}
