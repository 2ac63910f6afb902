#pragma once
// A drawing device on OpenGL: one context on a window, a back buffer of its
// own (a framebuffer object of the asked colour and depth formats, shown in
// the window by Present), and calls in the terms of a fixed-function device:
// render states, transforms with row vectors, lights, texture-stage
// combiners, textures, vertex and index buffers, and draws of flexible-vertex
// -format vertices. Each call goes to OpenGL as it comes; remembering what
// was set is the caller's business.
//
// Conventions kept from that kind of device: depth runs from 0 to 1, pixel
// centres lie on whole coordinates, viewports and pre-transformed vertices
// count y downwards from the top, culling is named by the winding seen on
// the screen, and texture rows are stored in the order given (row 0 at
// v = 0).
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/GlTypes.h"

namespace gl {

class Device {
public:
  static constexpr int kStages = 2;
  static constexpr int kLights = 8;

  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Makes the context on window (an SDL_Window made for contexts) and the
  // back buffer. False with the reason when either cannot be made.
  bool Create(void* window, const BackBufferDesc& backBuffer, std::string* error);
  // Makes the back buffer again with new parameters; the context, textures
  // and buffers stay.
  bool Reset(const BackBufferDesc& backBuffer, std::string* error);
  void Destroy();
  bool Exists() const { return context_ != nullptr; }
  const AdapterProperties& Properties() const { return properties_; }
  const BackBufferDesc& BackBuffer() const { return backBuffer_; }

  // kOk while drawing reaches the screen. A context that the driver reset
  // reports kLost; SimulateLoss stands for a loss (tests): kLost until
  // SimulateLossEnds, then kNeedsReset until the next Reset.
  DeviceStatus Status();
  void SimulateLoss();
  void SimulateLossEnds();

  // Calls that changed device state since creation (a measure for tests of
  // the callers' caches).
  uint64_t StateCalls() const { return stateCalls_; }

  void Present();
  void Clear(bool colour, bool depth, bool stencil, uint32_t argb, float z, int32_t stencilValue);
  // Pixels of the current render target as 0xAARRGGBB, rows from the top;
  // false outside the target.
  bool ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* argb);
  // What the window shows since the last Present (the back buffer fitted
  // into the window's drawable): its size and pixels as 0xAARRGGBB, rows
  // from the top.
  bool ReadWindowPixels(int32_t* width, int32_t* height, std::vector<uint32_t>* argb);

  // Render states.
  void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ);
  void SetDepthTest(bool on);
  void SetDepthWrite(bool on);
  void SetDepthCompare(Compare compare);
  void SetBlending(bool on);
  void SetBlendFactors(BlendFactor source, BlendFactor destination);
  void SetAlphaTest(bool on);
  void SetAlphaTestFunction(Compare compare, uint8_t reference);
  void SetCull(CullFaces faces);
  void SetWireframe(bool on);
  void SetDepthBias(int32_t bias);
  void SetDither(bool on);
  void SetLighting(bool on);
  void SetNormalize(bool on);
  void SetLocalViewer(bool on);
  void SetClipping(bool on);
  void SetFogEnabled(bool on);
  // The formula, per pixel or per vertex, from the eye distance (range)
  // instead of the depth when the driver can.
  void SetFogMode(FogFormula formula, bool pixelFog, bool range);
  void SetFogColour(uint32_t argb);
  void SetFogStart(float start);
  void SetFogEnd(float end);
  void SetFogDensity(float density);
  void SetTextureFactor(uint32_t argb);

  // Matrices for row vectors (a point is p x M, row 3 the translation).
  void SetTransform(Transform kind, const float m[16]);
  void SetLight(int index, const LightDesc& light);
  void EnableLight(int index, bool on);
  void SetMaterial(const MaterialColours& material);

  // Texture stages 0 and 1.
  void SetStageTexture(int stage, uint32_t texture);  // 0 = none
  void SetStageColour(int stage, const StageCombiner& combiner);
  void SetStageAlpha(int stage, const StageCombiner& combiner);
  void SetSampler(int stage, const SamplerDesc& sampler);
  void SetTexCoordSource(int stage, TexCoordSource source);
  // Null = no texture transform.
  void SetTextureMatrix(int stage, const float* m);

  // Textures: a texture of levels mip levels (0 = the whole chain); 0 when
  // it cannot be made.
  uint32_t CreateTexture(int32_t width, int32_t height, int32_t levels, PixelFormat format,
                         bool renderTarget, std::string* error);
  // A cube texture of six square faces; 0 when it cannot be made.
  uint32_t CreateCubeTexture(int32_t edge, int32_t levels, PixelFormat format, std::string* error);
  bool IsCube(uint32_t texture) const;
  // Fills one level from 0xAARRGGBB words, rows in texture order; face 0-5
  // (+x, -x, +y, -y, +z, -z) of a cube texture.
  void UploadTexture(uint32_t texture, int32_t level, const uint32_t* argb, int32_t width,
                     int32_t height, int32_t face = 0);
  // Levels below fromLevel made from it by a box filter.
  void GenerateMipLevels(uint32_t texture, int32_t fromLevel = 0);
  int32_t TextureLevels(uint32_t texture) const;
  // Level 0 as 0xAARRGGBB words, rows in texture order.
  bool ReadTexture(uint32_t texture, int32_t* width, int32_t* height, std::vector<uint32_t>* argb);
  void ReleaseTexture(uint32_t texture);

  // Vertex programs from vertex shader text (GlVertexProgram.h); 0 when the
  // text cannot be translated or the driver refuses it (error says why).
  uint32_t CreateVertexProgram(const std::string& source, std::string* error);
  void DeleteVertexProgram(uint32_t program);
  // 0 = fixed-function processing.
  void SetVertexProgram(uint32_t program);
  // count four-float registers from first on (within the 96 registers).
  void SetVertexConstants(int32_t first, const float* data, int32_t count);

  // Fragment programs from pixel shader text (GlPixelProgram.h); 0 when the
  // text cannot be translated or the driver refuses it (error says why).
  uint32_t CreatePixelProgram(const std::string& source, std::string* error);
  void DeletePixelProgram(uint32_t program);
  // 0 = the texture stages' combiners.
  void SetPixelProgram(uint32_t program);

  // Drawing into a texture instead of the back buffer, and back.
  bool BeginRenderToTexture(uint32_t texture, int32_t width, int32_t height);
  void EndRenderToTexture();

  // Vertex and index buffers; 0 when a buffer cannot be made.
  uint32_t CreateBuffer(size_t bytes, bool dynamic);
  void WriteBuffer(uint32_t buffer, size_t offset, const void* data, size_t bytes);
  void ReleaseBuffer(uint32_t buffer);

  // Draws primitiveCount primitives. indices null: the vertices in order
  // from the first; else baseVertex is added to every index.
  void Draw(Primitive primitive, const VertexSource& vertices, int32_t vertexCount,
            int32_t primitiveCount, const IndexSource* indices, int32_t baseVertex);
  // Screen text and other overlays: a triangle list of pre-transformed
  // vertices (format 0x144) drawn with texture (its colour and alpha times
  // the vertices'), blended over the target by its alpha, with no depth
  // test, culling, fog, alpha test or programs. Every device state is as it
  // was afterwards.
  void DrawOverlay(uint32_t texture, const void* vertices, int32_t vertexCount);
  // Vertex processing only (no pixels written): points through the
  // current transforms, for the machine's evaluation.
  void ProcessVertices(const VertexSource& vertices, int32_t vertexCount);
  void Finish();

private:
  struct Target;
  bool MakeBackBuffer(std::string* error);
  void DropBackBuffer();
  void ApplyStartStates();
  void BindTarget();
  void RestoreStageTextures();
  void BindStageTexture(int stage);
  int32_t TargetHeight() const;
  int32_t TargetWidth() const;
  void ApplyViewport();
  void ApplyDepth();
  void ApplyCull();
  // The back buffer's rows count upwards; a texture target's from the top.
  bool RowsUpwards() const { return !drawingToTexture_; }
  void LoadTransforms(bool pretransformed);
  void PlaceLights();
  void ApplyStage(int stage);
  void ApplyCombiner(int stage, bool alpha, const StageCombiner& combiner);
  void BindVertexArrays(const VertexSource& source);
  void UnbindVertexArrays();
  void Touch() { ++stateCalls_; }

  struct TextureInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 1;
    uint32_t internalFormat = 0;
    bool cube = false;
  };
  std::unordered_map<uint32_t, TextureInfo> textures_;

  void* window_ = nullptr;
  void* context_ = nullptr;
  AdapterProperties properties_;
  BackBufferDesc backBuffer_;
  uint32_t frameBuffer_ = 0;     // the back buffer (multisampled when asked)
  uint32_t colourBuffer_ = 0;
  uint32_t depthBuffer_ = 0;
  uint32_t resolveBuffer_ = 0;   // single-sample copy of a multisampled back buffer
  uint32_t resolveColour_ = 0;
  uint32_t textureTarget_ = 0;   // framebuffer of render-to-texture
  int32_t textureTargetWidth_ = 0;
  int32_t textureTargetHeight_ = 0;
  bool drawingToTexture_ = false;
  uint32_t whiteTexture_ = 0;
  uint32_t samplers_[kStages] = {};
  uint32_t vertexProgram_ = 0;
  uint32_t pixelProgram_ = 0;
  // Makes a program of the assembly text for target; 0 with the reason.
  uint32_t LoadProgram(uint32_t target, uint32_t restore, const std::string& text, std::string* error);
  bool lost_ = false;
  bool needsReset_ = false;
  bool realLossReported_ = false;
  uint64_t stateCalls_ = 0;

  int32_t viewport_[4] = {0, 0, 640, 480};
  float depthRange_[2] = {0.0f, 1.0f};
  float world_[16];
  float view_[16];
  float projection_[16];
  bool lightsPlaced_ = true;
  LightDesc lights_[kLights];
  float textureFactor_[4] = {1, 1, 1, 1};
  uint32_t stageTexture_[kStages] = {};
  bool stageCube_[kStages] = {};
  bool stageEnabled_[kStages] = {};
  StageCombiner stageColour_[kStages];
  StageCombiner stageAlpha_[kStages];
  CullFaces cull_ = CullFaces::kCounterClockwise;
  bool depthTest_ = false;
  bool depthWrite_ = true;
  Compare depthCompare_ = Compare::kLessEqual;
};

}  // namespace gl
