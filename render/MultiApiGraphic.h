#pragma once
// The abstract renderer. Every drawing request reaches it as a chain of
// GraphicCommand records (op numbers 1 to 92); Execute walks a chain and
// performs each command. What does not depend on a graphics device lives
// here: the chain walk and nested calls, the world-matrix stack and the
// remembered matrices, viewport and clear values, the cached single states,
// the light numbering and switching, the current material and lights, the
// mouse cursor quad, the transparent queue and the deferred draw list, the
// index lock of meshes drawn from memory, and the loading of texture pictures
// into the staging pixels. A concrete renderer supplies the device work
// through the protected Device... operations, each of which is called only
// when the device has something to do.
#include <cstddef>
#include <cstdint>

#include "core/Matrix4.h"
#include "core/MemoryBlock.h"
#include "render/DeferredDrawList.h"
#include "render/DeviceRecords.h"
#include "render/GraphicCommand.h"
#include "render/LightSet.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "render/RenderRecords.h"
#include "render/TextureDesc.h"
#include "render/TransformStack.h"
#include "render/TransparentQueue.h"
#include "render/VertexFormat.h"
#include "render/picture/TgaPicture.h"


enum class TransformKind { kWorld, kView, kProjection };

class MultiApiGraphic {
public:
  // Pixels of each staging buffer: 1 MB of 32-bit words (512 x 512).
  static constexpr size_t kStagingPixels = 512 * 512;
  static constexpr int32_t kQueueCapacity = 8192;
  static constexpr float kQueueDepthLimit = 20000.0f;
  static constexpr int32_t kDeferredCapacity = 1024;
  // Nested chain calls deeper than this are refused (a chain that calls
  // itself would otherwise exhaust the stack).
  static constexpr int kMaxCallDepth = 256;

  MultiApiGraphic();
  virtual ~MultiApiGraphic();
  MultiApiGraphic(const MultiApiGraphic&) = delete;
  MultiApiGraphic& operator=(const MultiApiGraphic&) = delete;

  // The vertex format code of a layout, and its vertex size.
  virtual uint32_t GetVertexFormat(bool transformed, bool normals, bool colour, bool specular,
                                   int texCoordSets);
  virtual int32_t GetVertexSize(uint32_t format);
  // Hue in degrees, lightness and saturation 0..1 -> 0xFFRRGGBB.
  virtual uint32_t HLSToRGB(float hue, float lightness, float saturation);
  virtual int32_t GetAdapterCount() = 0;
  virtual uint32_t GetDisplayModes(int32_t adapter) = 0;
  virtual void GetDeviceInfo(DeviceInfo* info) = 0;
  virtual void GetDeviceCaps(DeviceCaps* caps) = 0;
  // False for a renderer that does nothing for the render-to-texture ops.
  virtual bool DrawsIntoTextures() const { return true; }
  virtual int32_t EvaluatePC(PcEvaluation* record) { return 0; }
  // 1 on success, 0 on failure.
  virtual int32_t Init(int32_t adapter, uint32_t flags, void* window, int32_t colourBits,
                       int32_t alphaBits, int32_t depthBits, int32_t stencilBits,
                       int32_t backBufferCount, int32_t width, int32_t height,
                       int32_t refreshRate) = 0;
  virtual void ReleaseVideoResources() = 0;
  // Runs the chain from its first record. Results travel in the records.
  virtual void Execute(GraphicCommand* chain);

  // Fills the renderer's own command record and executes it; next (a chain)
  // runs after it. A command that answers in its data word leaves the answer
  // in that record (CommandRecord()).
  void Command(int32_t op, void* data = nullptr, GraphicCommand* next = nullptr);
  GraphicCommand& CommandRecord() { return command_; }
  // The cursor quad becomes a square of width x 0.04 pixels (called once
  // with the screen width).
  void SetCursorSize(int32_t width);

  // What the renderer holds.
  MemoryBlock& Block() { return block_; }
  TgaPicture& Picture() { return picture_; }
  TransformStack& Transforms() { return stack_; }
  TransparentQueue& Queue() { return queue_; }
  DeferredDrawList& Deferred() { return deferred_; }
  bool SortingOn() const { return sortingOn_; }
  const ViewportDesc& CurrentViewport() const { return viewport_; }
  const ClearValues& CurrentClearValues() const { return clear_; }
  const ClearValues& CurrentTargetClearValues() const { return targetClear_; }
  MaterialDesc* CurrentMaterial() const { return currentMaterial_; }
  LightSelection* CurrentLights() const { return currentLights_; }
  MeshBuffer& CursorMesh() { return cursorMesh_; }
  const MaterialDesc& CursorMaterial() const { return cursorMaterial_; }
  // Staging buffer 0 receives every texture load (a TextureDesc's pixels
  // point into it), buffer 1 the further layers; kStagingPixels words each,
  // null until the first load.
  uint32_t* StagingPixels(int i = 0) { return i == 0 || i == 1 ? staging_[i] : nullptr; }

  // Index lock of a mesh: makes its index array writable through
  // mesh.indexWrite, and ends the write. Meshes drawn from memory write into
  // a scratch array that the unlock copies back, renumbering their face
  // records in the new order.
  virtual void LockIndices(MeshBuffer& mesh);
  virtual void UnlockIndices(MeshBuffer& mesh);

protected:
  // Loads the pictures a texture names into the staging pixels: the first
  // name with its colourising and the mip skip as pre-made level (the skip is
  // cleared when a pre-made file was used), the further names blended over
  // it. Sets the picture size, the mip count and the pixel pointer.
  bool LoadTexturePictures(TextureDesc& texture);
  // The start values of every cached state (a device's initialisation then
  // applies them whole).
  void ResetStateCaches();
  // Runs one command record on its own.
  void ExecuteOne(int32_t op, void* data);

  // Cached single states: each calls its device operation only when the
  // value changes (and, for fill, cull and blend, only for a known mode).
  void SetFillModeCached(int32_t mode);
  void SetCullModeCached(int32_t mode);
  void SetZBiasCached(int32_t bias);
  void SetAlphaRefCached(uint32_t ref);
  void SetTextureFactorCached(uint32_t colour);
  void SetBlendModeCached(int32_t mode);
  void SetClippingCached(bool on);
  void SetFogEnabledCached(bool on);
  void SetLightingCached(bool on);

  // Device work. The defaults do nothing (a video counts as ended).
  virtual void DeviceBeginFrame() {}
  virtual void DeviceEndFrame() {}
  virtual void DevicePresent() {}
  virtual void DeviceClear(int32_t flags, uint32_t colour, float z, int32_t stencil) {}
  // After the pictures were loaded: create the device texture when the
  // record has none, then upload.
  virtual void DeviceLoadTexture(TextureDesc& texture) {}
  // Only for a record with a slot; the base then clears slot and spare.
  virtual void DeviceReleaseTexture(TextureDesc& texture) {}
  virtual void DeviceBeginRenderToTexture(TextureDesc& texture) {}
  virtual void DeviceEndRenderToTexture() {}
  virtual void DeviceOpenVideo(VideoRequest& request) {}
  virtual void DevicePlayVideo() {}
  virtual void DeviceSetVideoPosition(VideoRequest& request) {}
  virtual void DeviceStopVideo() {}
  virtual bool DeviceIsVideoEnded() { return true; }
  virtual void DeviceCloseVideo() {}
  virtual void DeviceShowCursor(bool show) {}
  virtual void DeviceSetTransform(TransformKind kind, const Matrix4& matrix) {}
  virtual void DeviceSetViewport(const ViewportDesc& viewport) {}
  virtual void DeviceSetFillMode(int32_t mode) {}
  virtual void DeviceSetCullMode(int32_t mode) {}
  virtual void DeviceSetZBias(int32_t bias) {}
  virtual void DeviceSetAlphaRef(uint8_t ref) {}
  virtual void DeviceSetTextureFactor(uint32_t colour) {}
  virtual void DeviceSetBlendMode(int32_t mode) {}
  virtual void DeviceSetClipping(bool on) {}
  virtual void DeviceSetFogEnabled(bool on) {}
  virtual void DeviceSetLighting(bool on) {}
  virtual void DeviceEnableLight(int index, bool on) {}
  // A light set with a new id (spot lights already made point lights).
  virtual void DeviceDefineLights(const LightSet& set) {}
  // Record states that the device applies against the base's caches
  // (appliedMaterial_, fog_).
  virtual void DeviceSetZMode(const ZModeDesc& zmode) {}
  virtual void DeviceSetTextureStages(TextureStageDesc& stage) {}
  virtual void DeviceSetMaterialStage(TextureStageDesc& stage) {}
  // A non-null material about to become the current one.
  virtual void DeviceApplyMaterial(MaterialDesc& material) {}
  virtual void DeviceSetFog(const FogDesc& fog) {}
  // Shaders with a source text (without one the base makes the fixed-function
  // or empty form itself).
  virtual void DeviceCreateVertexShader(VertexShaderDesc& shader) {}
  virtual void DeviceCreatePixelShader(PixelShaderDesc& shader) {}
  virtual void DeviceDeleteVertexShader(VertexShaderDesc& shader) {}
  virtual void DeviceDeletePixelShader(PixelShaderDesc& shader) {}
  virtual void DeviceSetVertexShaderConstants(const ShaderConstantRequest& request) {}
  // Meshes that asked for device buffers (the base draws the others from
  // memory); release only for a mesh with a slot (the base then clears it).
  virtual void DeviceUploadMesh(MeshBuffer& mesh, bool indexed) {}
  virtual void DeviceReleaseMesh(MeshBuffer& mesh, bool indexed) {}
  // A mesh with faces and vertices, its stride set.
  virtual void DeviceDrawMesh(MeshBuffer& mesh, bool strip, bool indexed) {}
  virtual void DeviceDrawText(const TextDesc& text) {}
  virtual void DeviceScreenshot(const ImageFileDesc& image) {}
  virtual void DeviceSaveTextureImage(const ImageFileDesc& image) {}

  // Caches of applied states (start values in ResetStateCaches).
  MaterialDesc appliedMaterial_;  // texture factor, alpha reference, blend, cull, ...
  FogDesc fog_;
  VertexShaderDesc vertexShader_;
  PixelShaderDesc pixelShader_;
  LightSet ownLights_;
  int32_t fillMode_ = 1;
  int32_t zBias_ = 0;
  bool clipping_ = true;
  bool fogOn_ = false;
  bool lightingOn_ = false;
  bool lightOn_[kMaxLights] = {};
  int32_t lastDefinedLightId_ = 0;

private:
  void Dispatch(GraphicCommand& command);
  void DefineLights(LightSelection* selection);
  void SetLights(LightSelection* selection);
  void Draw(MeshBuffer* mesh, bool strip, bool indexed, bool mayQueue);
  void UploadMesh(MeshBuffer* mesh, bool indexed);
  void ReleaseMesh(MeshBuffer* mesh, bool indexed);
  void SetWorldFromStack();
  void MoveCursor(const CursorDesc* cursor);
  void BuildCursorQuad(float size);
  uint16_t* Scratch(size_t indices);
  bool AllocateStaging();

  MemoryBlock block_;
  GraphicCommand command_;
  TgaPicture picture_;
  TransformStack stack_;
  TransparentQueue queue_;
  DeferredDrawList deferred_;
  bool sortingOn_ = true;
  int callDepth_ = 0;

  const Matrix4* worldMatrix_ = nullptr;
  const Matrix4* viewMatrix_ = nullptr;
  const Matrix4* projectionMatrix_ = nullptr;
  ViewportDesc viewport_;
  ClearValues clear_;
  ClearValues targetClear_;
  MaterialDesc* currentMaterial_ = nullptr;
  LightSelection* currentLights_ = nullptr;
  int32_t lightIdCounter_ = 0;

  MeshBuffer cursorMesh_;
  MaterialDesc cursorMaterial_;
  VertexShaderDesc cursorShader_;
  float cursorX_ = 0.0f;
  float cursorY_ = 0.0f;

  uint32_t* staging_[2] = {nullptr, nullptr};
  uint16_t* scratch_ = nullptr;
  size_t scratchSize_ = 0;
};
