#pragma once
// The renderer of the DirectX 7 build: the MultiApiGraphic that draws every
// mesh from memory through one texture stage, with no video player, no
// shaders, no drawing into textures and no image capture. The commands of
// those features do nothing here (IgnoresOp), a video counts as ended at
// once, and the device-buffer commands leave every mesh drawn from memory.
//
// The device is OpenGL (platform/gl's gl::Device on an SDL window; Mesa's
// llvmpipe through EGL when there is no display), driven in the terms of the
// device the renderer was designed for. The adapter argument of Init and of
// the device queries is a device index; the device is made once and never
// reset.
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

#include "platform/gl/GlDevice.h"
#include "render/MultiApiGraphic.h"
#include "render/glstate/GlTextFont.h"

class DirectX7Graphic : public MultiApiGraphic {
public:
  // The game's texture capacity; the setup dialog's temporary renderer uses 8.
  static constexpr int32_t kGameTextures = 1024;

  explicit DirectX7Graphic(int32_t textureCapacity = kGameTextures);
  ~DirectX7Graphic() override;

  // True for the op numbers this renderer does nothing for.
  static bool IgnoresOp(int32_t op);

  // Walks the chain, skipping the ignored ops (nested chains come back here).
  void Execute(GraphicCommand* chain) override;

  int32_t GetAdapterCount() override;
  uint32_t GetDisplayModes(int32_t adapter) override;
  void GetDeviceInfo(DeviceInfo* info) override;
  void GetDeviceCaps(DeviceCaps* caps) override;
  bool DrawsIntoTextures() const override { return !IgnoresOp(GC_BeginRenderToTexture); }
  int32_t EvaluatePC(PcEvaluation* record) override { return 0; }
  // The draw calls take the vertex format code instead of a stride.
  int32_t GetVertexSize(uint32_t format) override { return 0; }
  int32_t Init(int32_t adapter, uint32_t flags, void* window, int32_t colourBits, int32_t alphaBits,
               int32_t depthBits, int32_t stencilBits, int32_t backBufferCount, int32_t width,
               int32_t height, int32_t refreshRate) override;
  void ReleaseVideoResources() override {}

  bool HasDevice() const { return device_.Exists(); }
  gl::Device& Device() { return device_; }
  const DeviceCaps& OwnCaps() const { return ownCaps_; }
  bool FullScreen() const { return fullScreen_; }
  bool FrameOpen() const { return frameOpen_; }
  // The device texture of a slot, 0 when the slot is free.
  uint32_t TextureOfSlot(int32_t slot) const;
  int32_t TexturesInUse() const;
  // Back-buffer pixels as 0xAARRGGBB, rows from the top.
  bool ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* argb);

protected:
  void DeviceBeginFrame() override;
  void DeviceEndFrame() override;
  void DevicePresent() override;
  void DeviceClear(int32_t flags, uint32_t colour, float z, int32_t stencil) override;
  void DeviceLoadTexture(TextureDesc& texture) override;
  void DeviceReleaseTexture(TextureDesc& texture) override;
  void DeviceSetTransform(TransformKind kind, const Matrix4& matrix) override;
  void DeviceSetViewport(const ViewportDesc& viewport) override;
  void DeviceSetFillMode(int32_t mode) override;
  void DeviceSetCullMode(int32_t mode) override;
  void DeviceSetZBias(int32_t bias) override;
  void DeviceSetAlphaRef(uint8_t ref) override;
  void DeviceSetTextureFactor(uint32_t colour) override;
  void DeviceSetBlendMode(int32_t mode) override;
  void DeviceSetClipping(bool on) override;
  void DeviceSetFogEnabled(bool on) override;
  void DeviceSetLighting(bool on) override;
  void DeviceEnableLight(int index, bool on) override;
  void DeviceDefineLights(const LightSet& set) override;
  void DeviceSetZMode(const ZModeDesc& zmode) override;
  void DeviceSetTextureStages(TextureStageDesc& stage) override;
  void DeviceSetMaterialStage(TextureStageDesc& stage) override;
  void DeviceApplyMaterial(MaterialDesc& material) override;
  void DeviceSetFog(const FogDesc& fog) override;
  void DeviceDrawMesh(MeshBuffer& mesh, bool strip, bool indexed) override;
  // Debug text: at the record's position, one line a line break, no box.
  void DeviceDrawText(const TextDesc& text) override;

private:
  struct InitArguments {
    int32_t adapter = 0;
    uint32_t flags = 0;
    void* window = nullptr;
    int32_t colourBits = 16;
    int32_t alphaBits = 0;
    int32_t depthBits = 16;
    int32_t stencilBits = 0;
    int32_t backBufferCount = 1;
    int32_t width = 640;
    int32_t height = 480;
    int32_t refreshRate = 0;
  };

  bool ProbeProperties();
  void FillCaps(DeviceCaps* caps) const;
  void ApplyStartStates();
  void ApplyZMode(const ZModeDesc& z, bool applyMode, bool applyCompare);
  void ApplyFog(const FogDesc& fog, bool force);
  // Stage 0 only: every state of the record, or only what differs from the
  // copy in the applied material.
  void SetStage(TextureStageDesc& stage, bool whole);
  void SetStageCombiners(const TextureStageDesc& stage, int32_t target, bool colour, bool alpha);
  void SetStageSampling(const TextureStageDesc& stage, bool force);
  void ApplyMaterialStages(MaterialDesc& material, bool whole);
  bool CreateDeviceTexture(TextureDesc& texture);
  void UploadDeviceTexture(TextureDesc& texture);
  int32_t TakeTextureSlot();

  bool videoStarted_ = false;
  gl::Device device_;
  // The debug text of the text command.
  GlTextFont textFont_;
  bool propertiesKnown_ = false;
  gl::AdapterProperties properties_;
  // Made anew by every Init (initial 0, maximum 1) and given once.
  std::unique_ptr<std::binary_semaphore> frameSemaphore_;
  bool frameOpen_ = false;
  bool fullScreen_ = false;
  InitArguments arguments_;
  DeviceCaps ownCaps_;

  std::vector<uint32_t> textures_;  // device texture per slot, 0 = free

  // Device states beyond the base's caches.
  bool depthTest_ = false;
  bool depthWrite_ = false;
  uint32_t appliedFlags_ = 0;
  uint32_t boundTexture_ = 0;
  gl::SamplerDesc sampler_;
  gl::TexCoordSource coordSource_ = gl::TexCoordSource::kVertex;
  gl::StageCombiner colourCombiner_[2];
  gl::StageCombiner alphaCombiner_[2];
  LightSelection startLights_;
};
