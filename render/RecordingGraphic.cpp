/*
 * Implements a device-free renderer in which every device hook formats one line into calls_. Hooks
 * that a device would answer return fixed values instead: one adapter, fixed capabilities,
 * counting texture and buffer slots, and shader handles shared by both shader kinds. Init always
 * returns 1 and resets the base state caches, so the recorded lines show only the work that gets
 * past those caches.
 */
#include "render/RecordingGraphic.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Formats into a 256-byte buffer, so vsnprintf cuts longer lines to 255 characters before they are
// stored.
void RecordingGraphic::Record(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  calls_.emplace_back(line);
}

uint32_t RecordingGraphic::GetDisplayModes(int32_t adapter) {
  // Only adapter 0 reports display modes, matching the single adapter GetAdapterCount reports.
  return adapter == 0 ? MODE_16BIT_MASK | MODE_32BIT_MASK : 0;
}

void RecordingGraphic::GetDeviceInfo(DeviceInfo* info) {
  if (!info) return;
  // Keeps the caller's adapter, resets every other field, and writes fixed names, which snprintf
  // cuts to each array's size.
  const int32_t adapter = info->adapter;
  *info = DeviceInfo();
  info->adapter = adapter;
  info->deviceKinds = DEVICE_HARDWARE_RASTER | DEVICE_HARDWARE_TNL;
  info->displayModes = GetDisplayModes(adapter);
  std::snprintf(info->driver, sizeof info->driver, "%s", "recording");
  std::snprintf(info->deviceName, sizeof info->deviceName, "%s", "Recording renderer");
  std::snprintf(info->description, sizeof info->description, "%s", "Headless recording renderer");
}

void RecordingGraphic::GetDeviceCaps(DeviceCaps* caps) {
  if (!caps) return;
  // Same pattern as GetDeviceInfo: the adapter is kept and the capability fields are fixed values.
  const int32_t adapter = caps->adapter;
  *caps = DeviceCaps();
  caps->adapter = adapter;
  caps->transformAndLighting = 2;
  caps->textureStages = 2;
  caps->textureFormats = TEXFMT_ARGB8888 | TEXFMT_RGB565 | TEXFMT_ARGB1555 | TEXFMT_ARGB4444;
  caps->textureFeatures = kFeatureMipMaps | kFeatureLinearMipFilter | kFeatureLodBias | kFeatureLinearFilter |
                          kFeatureWrapAddressing | kFeatureCoordinateGeneration | kFeatureIndependentUV;
  caps->blendModes = 0xFF;
  caps->stageOperations = 0x3FF0;
  caps->cullModes = 7;
  caps->fillModes = 3;
  caps->zModes = 15;
  caps->compareFunctions = 31;
}

int32_t RecordingGraphic::Init(int32_t adapter, uint32_t flags, void* window, int32_t colourBits,
                               int32_t alphaBits, int32_t depthBits, int32_t stencilBits,
                               int32_t backBufferCount, int32_t width, int32_t height,
                               int32_t refreshRate) {
  // Records only the adapter, flags, size and colour bits; the window and the other arguments are
  // not used.
  Record("Init %d 0x%X %dx%d %d bits", adapter, flags, width, height, colourBits);
  // After this the cached states start from defaults, so the first differing Set...Cached call is
  // recorded.
  ResetStateCaches();
  return 1;
}

void RecordingGraphic::DeviceClear(int32_t flags, uint32_t colour, float z, int32_t stencil) {
  Record("Clear %d 0x%08X %g %d", flags, colour, z, stencil);
}

void RecordingGraphic::DeviceLoadTexture(TextureDesc& texture) {
  // Only a texture without a slot gets one, with its device size taken as the picture size shifted
  // down by the mip skip and kept at least 1. Example: 256x64 with skip 2 gives 64x16, and 4x1
  // gives 1x1. Every call records an upload.
  if (texture.slot == -1) {
    texture.slot = nextTextureSlot_++;
    texture.deviceWidth = texture.pictureWidth >> texture.MipSkip();
    texture.deviceHeight = texture.pictureHeight >> texture.MipSkip();
    if (texture.deviceWidth < 1) texture.deviceWidth = 1;
    if (texture.deviceHeight < 1) texture.deviceHeight = 1;
    Record("CreateTexture %d %dx%d", texture.slot, texture.deviceWidth, texture.deviceHeight);
  }
  Record("UploadTexture %d", texture.slot);
}

void RecordingGraphic::DeviceReleaseTexture(TextureDesc& texture) {
  Record("ReleaseTexture %d", texture.slot);
}

void RecordingGraphic::DeviceBeginRenderToTexture(TextureDesc& texture) {
  Record("BeginRenderToTexture %d", texture.slot);
}

void RecordingGraphic::DeviceOpenVideo(VideoRequest& request) {
  Record("OpenVideo %s", request.fileName ? request.fileName : "");
}

void RecordingGraphic::DeviceSetVideoPosition(VideoRequest& request) {
  Record("SetVideoPosition %g", request.position);
}

bool RecordingGraphic::DeviceIsVideoEnded() {
  Record("IsVideoEnded");
  return videoEnded;
}

void RecordingGraphic::DeviceSetTransform(TransformKind kind, const Matrix4& m) {
  static const char* const kNames[] = {"World", "View", "Projection"};
  // The kind indexes the three names, so it must be 0 to 2. Only the translation row of the matrix
  // is recorded.
  Record("Set%s %g %g %g", kNames[static_cast<int>(kind)], m.m[3][0], m.m[3][1], m.m[3][2]);
}

void RecordingGraphic::DeviceSetViewport(const ViewportDesc& v) {
  Record("SetViewport %u %u %u %u %g %g", v.x, v.y, v.width, v.height, v.minZ, v.maxZ);
}

void RecordingGraphic::DeviceSetFillMode(int32_t mode) { Record("SetFillMode %d", mode); }
void RecordingGraphic::DeviceSetCullMode(int32_t mode) { Record("SetCullMode %d", mode); }
void RecordingGraphic::DeviceSetZBias(int32_t bias) { Record("SetZBias %d", bias); }
void RecordingGraphic::DeviceSetAlphaRef(uint8_t ref) { Record("SetAlphaRef %d", ref); }
void RecordingGraphic::DeviceSetTextureFactor(uint32_t colour) {
  Record("SetTextureFactor 0x%08X", colour);
}
void RecordingGraphic::DeviceSetBlendMode(int32_t mode) { Record("SetBlendMode %d", mode); }
void RecordingGraphic::DeviceSetClipping(bool on) { Record("SetClipping %d", on ? 1 : 0); }
void RecordingGraphic::DeviceSetFogEnabled(bool on) { Record("SetFog %s", on ? "on" : "off"); }
void RecordingGraphic::DeviceSetLighting(bool on) { Record("SetLighting %s", on ? "on" : "off"); }
void RecordingGraphic::DeviceEnableLight(int index, bool on) {
  Record("EnableLight %d %s", index, on ? "on" : "off");
}

void RecordingGraphic::DeviceDefineLights(const LightSet& set) {
  Record("DefineLights %d count %d", set.id, set.count);
}

void RecordingGraphic::DeviceSetZMode(const ZModeDesc& z) {
  Record("SetZMode %d %d %d", z.apply, z.mode, z.compare);
}

void RecordingGraphic::DeviceSetTextureStages(TextureStageDesc& stage) {
  Record("SetTextureStages %d 0x%X 0x%X", stage.stageSlot, stage.colourFlags, stage.alphaFlags);
}

void RecordingGraphic::DeviceSetMaterialStage(TextureStageDesc& stage) {
  // Copies the target stage into stageSlot, so a later SetTextureStages line shows that slot.
  stage.stageSlot = stage.targetStage;
  Record("SetMaterialStage %d", stage.targetStage);
}

void RecordingGraphic::DeviceApplyMaterial(MaterialDesc& material) {
  Record("ApplyMaterial blend %d cull %d stages %d", material.blendMode, material.cullMode,
         material.stageCount);
}

void RecordingGraphic::DeviceSetFog(const FogDesc& fog) {
  Record("SetFogParams 0x%08X %d %g %g %g", fog.colour, fog.mode, fog.start, fog.end, fog.density);
  // Keeps the base's fog copy equal to what the device was given.
  fog_ = fog;
}

void RecordingGraphic::DeviceCreateVertexShader(VertexShaderDesc& shader) {
  // Vertex and pixel shaders draw from one counter starting at 1: the first vertex shader gets 1,
  // then a pixel shader gets 2.
  shader.kind = VSKIND_ASSEMBLED;
  shader.handle = nextShaderHandle_++;
  Record("CreateVertexShader %u", shader.handle);
}

void RecordingGraphic::DeviceCreatePixelShader(PixelShaderDesc& shader) {
  shader.handle = nextShaderHandle_++;
  Record("CreatePixelShader %u", shader.handle);
}

void RecordingGraphic::DeviceDeleteVertexShader(VertexShaderDesc& shader) {
  Record("DeleteVertexShader %u", shader.handle);
}

void RecordingGraphic::DeviceDeletePixelShader(PixelShaderDesc& shader) {
  Record("DeletePixelShader %u", shader.handle);
}

void RecordingGraphic::DeviceSetVertexShaderConstants(const ShaderConstantRequest& request) {
  Record("SetVertexShaderConstants %d %d", request.first, request.count);
}

void RecordingGraphic::DeviceUploadMesh(MeshBuffer& mesh, bool indexed) {
  // Slots count up from 0 and are never -1, so the base ReleaseMesh releases them; a released slot
  // is not given out again.
  mesh.slot = nextBufferSlot_++;
  Record("UploadMesh %d %s %d vertices", mesh.slot, indexed ? "indexed" : "plain",
         mesh.vertexCount);
}

void RecordingGraphic::DeviceReleaseMesh(MeshBuffer& mesh, bool indexed) {
  Record("ReleaseMesh %d %s", mesh.slot, indexed ? "indexed" : "plain");
}

void RecordingGraphic::DeviceDrawMesh(MeshBuffer& mesh, bool strip, bool indexed) {
  // The stride is the one Draw set just before this hook.
  Record("DrawMesh %s %s %d faces stride %d", strip ? "strip" : "list",
         indexed ? "indexed" : "plain", mesh.faceCount, mesh.stride);
}

void RecordingGraphic::DeviceDrawText(const TextDesc& text) {
  Record("DrawText %g %g 0x%08X %s", text.x, text.y, text.colour, text.text ? text.text : "");
}

void RecordingGraphic::DeviceScreenshot(const ImageFileDesc& image) {
  Record("Screenshot %s", image.fileName ? image.fileName : "");
}

void RecordingGraphic::DeviceSaveTextureImage(const ImageFileDesc& image) {
  Record("SaveTextureImage %s %d", image.fileName ? image.fileName : "", image.slot);
}
