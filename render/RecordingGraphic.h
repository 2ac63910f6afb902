/*
 * RecordingGraphic subclasses MultiApiGraphic and overrides the device hooks, so the base class
 * still decides and caches each state, and only the work that reaches a hook becomes a line. A
 * test calls Init, runs its commands, then reads Calls() and may clear them between steps. The
 * counters give out texture and buffer slots and shader handles, and videoEnded sets what the
 * video query answers.
 */
#pragma once
// A renderer without a device: it executes command chains like any renderer
// and writes one line for every piece of device work it is asked to do
// ("SetViewport 0 0 640 480 0 1", "DrawMesh list indexed 2 faces", ...).
// Tests and headless runs use it in place of a graphics device.
#include <string>
#include <vector>

#include "render/MultiApiGraphic.h"

class RecordingGraphic : public MultiApiGraphic {
public:
  RecordingGraphic() = default;

  // A single adapter, numbered 0, the only one GetDisplayModes gives modes for.
  int32_t GetAdapterCount() override { return 1; }
  uint32_t GetDisplayModes(int32_t adapter) override;
  void GetDeviceInfo(DeviceInfo* info) override;
  void GetDeviceCaps(DeviceCaps* caps) override;
  int32_t Init(int32_t adapter, uint32_t flags, void* window, int32_t colourBits,
               int32_t alphaBits, int32_t depthBits, int32_t stencilBits, int32_t backBufferCount,
               int32_t width, int32_t height, int32_t refreshRate) override;
  void ReleaseVideoResources() override { Record("ReleaseVideoResources"); }

  // The recorded lines, oldest first.
  const std::vector<std::string>& Calls() const { return calls_; }
  // Leaves the slot and handle counters running, so numbers keep rising after a clear.
  void ClearCalls() { calls_.clear(); }
  // What a video query answers.
  bool videoEnded = true;

protected:
  void DeviceBeginFrame() override { Record("BeginFrame"); }
  void DeviceEndFrame() override { Record("EndFrame"); }
  void DevicePresent() override { Record("Present"); }
  void DeviceClear(int32_t flags, uint32_t colour, float z, int32_t stencil) override;
  void DeviceLoadTexture(TextureDesc& texture) override;
  void DeviceReleaseTexture(TextureDesc& texture) override;
  void DeviceBeginRenderToTexture(TextureDesc& texture) override;
  void DeviceEndRenderToTexture() override { Record("EndRenderToTexture"); }
  void DeviceOpenVideo(VideoRequest& request) override;
  void DevicePlayVideo() override { Record("PlayVideo"); }
  void DeviceSetVideoPosition(VideoRequest& request) override;
  void DeviceStopVideo() override { Record("StopVideo"); }
  bool DeviceIsVideoEnded() override;
  void DeviceCloseVideo() override { Record("CloseVideo"); }
  // One hook records two different words, chosen by the flag.
  void DeviceShowCursor(bool show) override { Record(show ? "ShowCursor" : "HideCursor"); }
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
  void DeviceDeleteVertexShader(VertexShaderDesc& shader) override;
  void DeviceDeletePixelShader(PixelShaderDesc& shader) override;
  void DeviceSetVertexShaderConstants(const ShaderConstantRequest& request) override;
  void DeviceUploadMesh(MeshBuffer& mesh, bool indexed) override;
  void DeviceReleaseMesh(MeshBuffer& mesh, bool indexed) override;
  void DeviceDrawMesh(MeshBuffer& mesh, bool strip, bool indexed) override;
  void DeviceDrawText(const TextDesc& text) override;
  void DeviceScreenshot(const ImageFileDesc& image) override;
  void DeviceSaveTextureImage(const ImageFileDesc& image) override;

private:
  // The attribute lets the compiler check the arguments against the format; the format is argument
  // 2 because the hidden this pointer is argument 1.
  void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));

  std::vector<std::string> calls_;
  // Texture and buffer slots start at 0.
  int32_t nextTextureSlot_ = 0;
  int32_t nextBufferSlot_ = 0;
  // Starts at 1 and is shared by vertex and pixel shaders.
  uint32_t nextShaderHandle_ = 1;
};
