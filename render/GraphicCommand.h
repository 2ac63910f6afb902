#pragma once
// One drawing request: {op, data, next}. Display lists are chains of these
// records, built once by their owners and executed every frame; the renderer
// reads a record's data only when it runs it, so owners change data in place.
// A record whose op is 0 is a placeholder that executes as nothing.
//
// In memory the data and next words are pointer-sized. Ops whose argument is a
// single value (fill, cull, z-bias, alpha reference, texture factor, blend
// mode, clipping) point their data at an int word that holds it.
#include <cstdint>

struct GraphicCommand {
  int32_t op = 0;
  void* data = nullptr;
  GraphicCommand* next = nullptr;
};

enum GraphicOp : int32_t {
  GC_Reserved1 = 1,
  GC_Reserved2 = 2,
  GC_LoadTexture = 3,
  GC_ReloadTexture = 4,
  GC_GetTexturePixel = 5,
  GC_ReleaseTexture = 6,
  GC_OpenVideo = 7,
  GC_PlayVideo = 8,
  GC_SetVideoPosition = 9,
  GC_StopVideo = 11,
  GC_IsVideoEnded = 12,
  GC_CloseVideo = 13,
  GC_SetCursorMaterial = 14,
  GC_SetCursorPosition = 15,
  GC_ShowCursor = 16,
  GC_HideCursor = 17,
  GC_BeginFrame = 18,
  GC_EndFrame = 19,
  GC_FlushTransparent = 20,
  GC_SortTransparentOn = 21,
  GC_SortTransparentOff = 22,
  GC_BeginRenderToTexture = 23,
  GC_EndRenderToTexture = 24,
  GC_Present = 25,
  GC_Clear = 26,
  GC_ClearZ = 27,
  GC_FlagOff = 28,
  GC_FlagOn = 29,
  GC_LoadWorldMatrix = 30,
  GC_SetViewMatrix = 31,
  GC_SetProjectionMatrix = 32,
  GC_PushMatrix = 33,
  GC_PopMatrix = 34,
  GC_ApplyWorldMatrix = 35,
  GC_GetWorldMatrix = 36,
  GC_GetViewMatrix = 37,
  GC_GetProjectionMatrix = 38,
  GC_SetViewport = 39,
  GC_GetViewport = 40,
  GC_SetClearValues = 41,
  GC_SetTargetClearValues = 42,
  GC_SetFillMode = 43,
  GC_GetFillMode = 44,
  GC_SetZMode = 45,
  GC_SetCullMode = 48,
  GC_SetZBias = 49,
  GC_SetAlphaRef = 50,
  GC_SetTextureFactor = 51,
  GC_SetTextureStages = 52,
  GC_SetBlendMode = 53,
  GC_SetClipping = 54,
  GC_SetMaterialStages = 55,
  GC_SetMaterialStages2 = 57,
  GC_SetMaterial = 58,
  GC_GetMaterial = 59,
  GC_SetFog = 60,
  GC_FogOn = 61,
  GC_FogOff = 62,
  GC_CreateVertexShader = 63,
  GC_CreatePixelShader = 64,
  GC_DeleteVertexShader = 65,
  GC_DeletePixelShader = 66,
  GC_SetVertexShaderConstant = 67,
  GC_UploadVertices = 68,
  GC_UploadIndexedMesh = 69,
  GC_UploadVertices2 = 70,
  GC_UploadIndexedMesh2 = 71,
  GC_ReleaseVertices = 72,
  GC_ReleaseIndexedMesh = 73,
  GC_ReleaseVertices2 = 74,
  GC_ReleaseIndexedMesh2 = 75,
  GC_DrawList = 76,
  GC_DrawIndexedList = 77,
  GC_DrawIndexedListNow = 78,
  GC_DrawStrip = 79,
  GC_DrawIndexedStrip = 80,
  GC_LockIndices = 81,
  GC_UnlockIndices = 82,
  GC_DefineLights = 83,
  GC_SetLights = 84,
  GC_GetLights = 85,
  GC_DrawText = 86,
  GC_Screenshot = 87,
  GC_SaveTextureImage = 88,
  GC_Callback = 89,
  GC_BeginDeferred = 90,
  GC_FlushDeferred = 91,
  GC_Call = 92,
};

constexpr int32_t kGraphicOpFirst = 1;
constexpr int32_t kGraphicOpLast = 92;

struct TextureDesc;

// The data of GC_GetTexturePixel: the pixel (x, y) of the texture's staging
// pixels, counted from the top-left corner, is written to result.
struct TexturePixelRequest {
  TextureDesc* texture = nullptr;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t result = 0;
};

// The data of GC_SetVertexShaderConstant: count four-float registers from
// data, loaded from register first on.
struct ShaderConstantRequest {
  int32_t first = 0;
  const float* data = nullptr;
  int32_t count = 0;
};

// The data of GC_Callback: an object whose one operation runs when the
// command executes (an animation controller's update, a loading step).
class GraphicCallback {
public:
  virtual ~GraphicCallback() = default;
  virtual void Callback() = 0;
};
