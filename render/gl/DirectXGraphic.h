#pragma once
// The device renderer of both builds: the MultiApiGraphic that draws through
// a fixed-function graphics device, with the device profile of its build
// (the game build's, or the DirectX 7 build's with one texture stage, no
// video player, no shaders, no drawing into textures and no device
// buffers). The device is OpenGL (platform/gl's gl::Device on an SDL
// window; Mesa's llvmpipe through EGL when there is no display), driven in
// the terms of the device the renderer was designed for: render states,
// texture stages, lights and flexible vertex formats.
//
// What it adds to the base: the adapter queries for the setup dialog,
// device creation and reset, the restore after a lost device at the start of
// a frame, the frame semaphore, the machine evaluation, and the device side
// of the commands with the caches of what was last sent (depth, fog, stages,
// samplers, lights), so that a repeated command sends the device nothing.
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

#include "platform/gl/GlDevice.h"
#include "render/MultiApiGraphic.h"
#include "render/gl/DeviceProfile.h"
#include "render/gl/SlotMap.h"
#include "render/glstate/GlTextFont.h"

class VideoTexture;

class DirectXGraphic : public MultiApiGraphic {
public:
  // The game's capacities; the setup dialog's temporary renderer uses 8 and 8.
  static constexpr int32_t kGameTextures = 1024;
  static constexpr int32_t kGameBuffers = 8192;

  // A profile without device buffers makes none, whatever the capacity.
  explicit DirectXGraphic(int32_t textureCapacity = kGameTextures, int32_t bufferCapacity = kGameBuffers,
                          const DeviceProfile& profile = DeviceProfile::Game());
  ~DirectXGraphic() override;

  const DeviceProfile& Profile() const { return profile_; }
  // A profile that ignores commands walks the chain itself, past them
  // (nested chains come back here).
  void Execute(GraphicCommand* chain) override;
  int32_t GetVertexSize(uint32_t format) override;

  int32_t GetAdapterCount() override;
  uint32_t GetDisplayModes(int32_t adapter) override;
  void GetDeviceInfo(DeviceInfo* info) override;
  void GetDeviceCaps(DeviceCaps* caps) override;
  // The profile's answer: a device that makes no render targets and does
  // nothing for the render-to-texture commands cannot draw into textures.
  bool DrawsIntoTextures() const override {
    return profile_.drawIntoTextures && !profile_.Ignores(GC_BeginRenderToTexture);
  }
  int32_t EvaluatePC(PcEvaluation* record) override;
  int32_t Init(int32_t adapter, uint32_t flags, void* window, int32_t colourBits, int32_t alphaBits,
               int32_t depthBits, int32_t stencilBits, int32_t backBufferCount, int32_t width,
               int32_t height, int32_t refreshRate) override;
  void ReleaseVideoResources() override;
  // The index lock: meshes in device buffers also receive the rewritten
  // indices in their index buffer.
  void UnlockIndices(MeshBuffer& mesh) override;

  // Restores a device that can be reset (run at the start of every frame).
  void CheckDeviceLost();

  // The game build's display-mode mask of a list of modes: the bit of every
  // listed size, doubled for 4-byte pixels. A mode without a size (a display
  // that takes any size) gives every listed size, in both depths when it
  // has no depth.
  static uint32_t DisplayModeMask(const std::vector<gl::DisplayMode>& modes);
  // The back-buffer format for colour and alpha bits (unknown when none fits).
  static gl::PixelFormat BackBufferFormat(int32_t colourBits, int32_t alphaBits);
  static gl::DepthFormat DepthBufferFormat(int32_t depthBits, int32_t stencilBits);

  bool HasDevice() const { return device_.Exists(); }
  gl::Device& Device() { return device_; }
  const DeviceCaps& OwnCaps() const { return ownCaps_; }
  bool FrameOpen() const { return frameOpen_; }
  // Whether the last Init asked for full screen.
  bool FullScreen() const { return fullScreen_; }
  // The device texture of a slot, 0 when the slot is free.
  uint32_t TextureOfSlot(int32_t slot) const;
  int32_t TexturesInUse() const { return textureSlots_.UsedCount(); }
  int32_t BuffersInUse() const { return bufferSlots_.UsedCount(); }
  // Kind of a buffer entry: 0 free, 1 dynamic, 2 managed, 3 released for a reset.
  int32_t BufferKind(int32_t slot) const;
  // Back-buffer pixels as 0xAARRGGBB, rows from the top.
  bool ReadBackBuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* argb);
  // The open video player, null when none is open.
  const VideoTexture* Video() const { return video_.get(); }

protected:
  void DeviceBeginFrame() override;
  void DeviceEndFrame() override;
  void DevicePresent() override;
  void DeviceClear(int32_t flags, uint32_t colour, float z, int32_t stencil) override;
  void DeviceLoadTexture(TextureDesc& texture) override;
  void DeviceReleaseTexture(TextureDesc& texture) override;
  void DeviceBeginRenderToTexture(TextureDesc& texture) override;
  void DeviceEndRenderToTexture() override;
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
  void DeviceCreateVertexShader(VertexShaderDesc& shader) override;
  void DeviceCreatePixelShader(PixelShaderDesc& shader) override;
  void DeviceDeletePixelShader(PixelShaderDesc& shader) override;
  void DeviceDeleteVertexShader(VertexShaderDesc& shader) override;
  void DeviceSetVertexShaderConstants(const ShaderConstantRequest& request) override;
  void DeviceUploadMesh(MeshBuffer& mesh, bool indexed) override;
  void DeviceReleaseMesh(MeshBuffer& mesh, bool indexed) override;
  void DeviceDrawMesh(MeshBuffer& mesh, bool strip, bool indexed) override;
  void DeviceDrawText(const TextDesc& text) override;
  void DeviceScreenshot(const ImageFileDesc& image) override;
  void DeviceSaveTextureImage(const ImageFileDesc& image) override;
  void DeviceOpenVideo(VideoRequest& request) override;
  void DevicePlayVideo() override;
  void DeviceSetVideoPosition(VideoRequest& request) override;
  void DeviceStopVideo() override;
  bool DeviceIsVideoEnded() override;
  void DeviceCloseVideo() override;

private:
  struct InitArguments {
    int32_t adapter = 0;
    uint32_t flags = 0;
    void* window = nullptr;
    int32_t colourBits = 32;
    int32_t alphaBits = 0;
    int32_t depthBits = 16;
    int32_t stencilBits = 0;
    int32_t backBufferCount = 1;
    int32_t width = 640;
    int32_t height = 480;
    int32_t refreshRate = 0;
  };
  struct BufferEntry {
    int32_t kind = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
  };

  bool ProbeProperties();
  void FillCaps(DeviceCaps* caps, const gl::AdapterProperties& p) const;
  void ApplyStartStates();
  // Depth states from a z-mode record (only what changed).
  void ApplyZMode(const ZModeDesc& z, bool applyMode, bool applyCompare);
  // The fog record; force sends every part.
  void ApplyFog(const FogDesc& fog, bool force);
  // Texture stages: every state of the record, or only those that differ
  // from the copy in the applied material.
  void SetStage(TextureStageDesc& stage, int32_t target, bool whole);
  void SetStageCombiners(const TextureStageDesc& stage, int32_t target, bool colour, bool alpha);
  void SetStageSampling(const TextureStageDesc& stage, int32_t target, bool force);
  void SetCoordinateSource(const TextureStageDesc& stage, int32_t target, bool force);
  void DisableStage(int32_t target);
  void ApplyMaterialStages(MaterialDesc& material, bool whole);
  void UpdateReflectionMatrix();
  // The vertex shader of a draw: its program, and the constant groups it
  // asks for that are stale.
  void PrepareVertexShader(const VertexShaderDesc* shader);
  bool CreateDeviceTexture(TextureDesc& texture);
  // True when the cube texture was made or the table was full (nothing to
  // make then), false when the device cannot make it.
  bool CreateCubeTexture(TextureDesc& texture);
  void UploadCubeFaces(TextureDesc& texture, uint32_t made);
  void UploadDeviceTexture(TextureDesc& texture);
  // The picture halved in place to within twice the texture's size, then
  // scaled plain into level 0 (profiles without upload options).
  void UploadHalved(TextureDesc& texture, uint32_t made);
  void AcquireFrame();
  void ReleaseFrame();
  // The due video frame into its texture (start of a frame).
  void UpdateVideoTexture();

  const DeviceProfile& profile_;
  bool videoStarted_ = false;
  gl::Device device_;
  bool propertiesKnown_ = false;
  gl::AdapterProperties properties_;
  // Made with the device (or by every Init), initial 0, given once.
  std::unique_ptr<std::binary_semaphore> frameSemaphore_;
  bool frameOpen_ = false;
  bool fullScreen_ = false;
  InitArguments arguments_;
  DeviceCaps ownCaps_;

  SlotMap textureSlots_;
  std::vector<uint32_t> textures_;
  SlotMap bufferSlots_;
  std::vector<BufferEntry> buffers_;
  // The open upload batch: its slot and the running offsets (vertices, indices).
  bool batchClosed_ = true;
  int32_t batchSlot_ = -1;
  int32_t batchVertexOffset_ = 0;
  int32_t batchIndexOffset_ = 0;
  int32_t lastBufferSlot_ = -1;

  // Device states beyond the base's caches.
  bool depthTest_ = false;
  bool depthWrite_ = false;
  bool normalizeOn_ = false;
  uint32_t appliedFlags_ = 0;
  uint32_t boundTexture_[2] = {};
  gl::SamplerDesc sampler_[2];
  gl::TexCoordSource coordSource_[2] = {gl::TexCoordSource::kVertex, gl::TexCoordSource::kVertex};
  gl::StageCombiner colourCombiner_[2];
  gl::StageCombiner alphaCombiner_[2];
  bool reflection_ = false;
  Matrix4 textureMatrix_;
  uint32_t currentPixelShader_ = 0;
  int32_t renderTargetCount_ = 0;
  bool renderSurfaceMade_ = false;
  ViewportDesc renderSurfaceViewport_;
  int32_t renderSurfaceWidth_ = 0;
  int32_t renderSurfaceHeight_ = 0;
  ViewportDesc savedViewport_;
  bool drawingToTexture_ = false;
  // Stale marks of the constant groups 1 to 6 (index = group); the two
  // fixed vectors are stale from the start, the matrix groups after the
  // matrix commands.
  bool constantsStale_[7] = {false, false, true, false, true, false, false};
  uint32_t currentProgram_ = 0;
  LightSelection startLights_;
  std::unique_ptr<VideoTexture> video_;
  GlTextFont textFont_;
};
