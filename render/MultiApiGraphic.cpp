/*
 * Implements the device-independent part of the renderer: a chain of command records is walked one
 * record at a time, and each op goes either to state kept here or to a Device... hook that a
 * concrete renderer overrides. State kept here includes the matrix stack, the remembered matrices,
 * viewport, clear values, current material and lights, and the sorting switch. Query ops answer
 * either in the record's data word or in the record that data points at. Command reuses one member
 * record, while ExecuteOne builds a fresh one on the stack. GC_Call runs another chain
 * recursively, with callDepth_ bounding the nesting. The constructor builds the cursor quad that
 * GC_EndFrame draws after flushing the transparent queue.
 */
#include "render/MultiApiGraphic.h"

#include <cmath>

#include "core/BlockMemory.h"
#include "core/Log.h"

namespace {

// Reads the data word as the record type the op expects; the op alone decides the type, and a null
// data word gives null.
template <typename T>
T* As(const GraphicCommand& command) {
  return static_cast<T*>(command.data);
}

// A stencil value as the integer a clear takes (truncated, kept in range).
int32_t StencilOf(float stencil) {
  // NaN fails the comparison and gives 0; anything at or below -2^31, including minus infinity,
  // gives INT32_MIN.
  if (!(stencil > -2147483648.0f)) return stencil != stencil ? 0 : INT32_MIN;
  // 2^31 does not fit in an int32, so it and anything above it give INT32_MAX; otherwise the value
  // truncates toward zero, so 3.7 gives 3 and -3.7 gives -3.
  if (stencil >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(stencil);
}

}  // namespace

// block_ is declared first and so constructed first, which the stack, queue, deferred list and
// cursor mesh need, since each takes its address.
MultiApiGraphic::MultiApiGraphic()
    : block_(MEMBLOCK_MANAGED, 16 << 20, "Multi API Memory Block"),
      stack_(&block_),
      queue_(*this, &block_, kQueueCapacity, kQueueDepthLimit),
      deferred_(*this, &block_, kDeferredCapacity),
      cursorMesh_(&block_) {
  // Only the target clear colour is given a start value here, opaque white.
  targetClear_.colour = 0xFFFFFFFFu;
  ResetStateCaches();
  // The cursor uses the fixed-function form whose handle is the screen vertex format, the same
  // form GC_CreateVertexShader gives a shader without source.
  cursorShader_.kind = VSKIND_FIXED;
  cursorShader_.handle = kVertexFormatScreen;
  cursorShader_.vertexFormat = kVertexFormatScreen;
  cursorMesh_.vertexShader = &cursorShader_;
  // The quad has four vertices and two faces; if either allocation fails, the indices are not
  // filled in.
  if (cursorMesh_.AllocateVertices(4, sizeof(ScreenVertex)) && cursorMesh_.AllocateIndices(2)) {
    // Faces (0,2,1) and (2,3,1) share the edge from vertex 2 to vertex 1.
    static const uint16_t kQuad[6] = {0, 2, 1, 2, 3, 1};
    for (int i = 0; i < 6; ++i) cursorMesh_.indices[i] = kQuad[i];
  }
  BuildCursorQuad(32.0f);
}

// The arrays taken from block_ are freed while it still exists; block_, declared first, is
// destroyed last among the members.
MultiApiGraphic::~MultiApiGraphic() {
  FreeFrom(&block_, staging_[0]);
  FreeFrom(&block_, staging_[1]);
  FreeFrom(&block_, scratch_);
}

uint32_t MultiApiGraphic::GetVertexFormat(bool transformed, bool normals, bool colour,
                                          bool specular, int texCoordSets) {
  return BuildVertexFormat(transformed, normals, colour, specular, texCoordSets);
}

int32_t MultiApiGraphic::GetVertexSize(uint32_t format) { return VertexFormatSize(format); }

uint32_t MultiApiGraphic::HLSToRGB(float hue, float lightness, float saturation) {
  return TgaPicture::HLSToRGB(hue, lightness, saturation);
}

// A query run this way, such as GC_GetMaterial, leaves its answer in CommandRecord() until the
// next Command call overwrites the record.
void MultiApiGraphic::Command(int32_t op, void* data, GraphicCommand* next) {
  command_.op = op;
  command_.data = data;
  command_.next = next;
  Execute(&command_);
}

// Builds a fresh record on the stack, so a command run from inside Dispatch leaves command_
// untouched; GC_EndFrame sets the cursor material this way.
void MultiApiGraphic::ExecuteOne(int32_t op, void* data) {
  GraphicCommand command{op, data, nullptr};
  Execute(&command);
}

// Because the next word is read only after the command ran, a command may change its own next word
// first; a null chain does nothing.
void MultiApiGraphic::Execute(GraphicCommand* chain) {
  // The next word is read after the command ran.
  for (GraphicCommand* command = chain; command; command = command->next) Dispatch(*command);
}

// Every op that changes the stack's top calls this, except GC_PushMatrix, which leaves the device
// matrix unchanged until GC_ApplyWorldMatrix or a pop.
void MultiApiGraphic::SetWorldFromStack() {
  DeviceSetTransform(TransformKind::kWorld, stack_.Top());
}

// Each case reads the data word as the record its op names and returns; cases that test for null
// skip a null word, and the Get ops for matrices, material and lights overwrite the data word
// itself with the answer.
void MultiApiGraphic::Dispatch(GraphicCommand& c) {
  switch (c.op) {
    case GC_LoadTexture:
      if (auto* texture = As<TextureDesc>(c)) {
        // A texture that names a picture is first loaded into the staging pixels, and if that load
        // fails the device is not called; a texture with no picture goes straight to the device.
        if (texture->NamesPicture() && !LoadTexturePictures(*texture)) return;
        DeviceLoadTexture(*texture);
      }
      return;
    case GC_ReloadTexture:
      // Reloading refreshes only the staging pixels; the device texture is not uploaded again
      // here.
      if (auto* texture = As<TextureDesc>(c); texture && texture->NamesPicture())
        LoadTexturePictures(*texture);
      return;
    case GC_GetTexturePixel:
      if (auto* request = As<TexturePixelRequest>(c)) {
        const TextureDesc* texture = request->texture;
        // The pixel is read only inside the picture and only when the picture fits a staging
        // buffer. For example, a 600 x 500 picture has 300000 pixels, more than 262144, so result
        // is left unchanged, as it is for x = -1 or x = width.
        if (texture && texture->NamesPicture() && texture->pixels && request->x >= 0 &&
            request->y >= 0 && request->x < texture->pictureWidth &&
            request->y < texture->pictureHeight &&
            int64_t{texture->pictureWidth} * texture->pictureHeight <= int64_t(kStagingPixels))
          request->result = TgaPicture::GetPixel(texture->pixels, request->x, request->y,
                                                 texture->pictureWidth, texture->pictureHeight);
      }
      return;
    case GC_ReleaseTexture:
      // Slot -1 means the texture has no device object, so a second release calls nothing;
      // clearing the slot lets a later load create a new device texture.
      if (auto* texture = As<TextureDesc>(c); texture && texture->slot != -1) {
        DeviceReleaseTexture(*texture);
        texture->slot = -1;
        texture->spare = 0;
      }
      return;
    case GC_OpenVideo:
      if (auto* request = As<VideoRequest>(c)) DeviceOpenVideo(*request);
      return;
    case GC_PlayVideo:
      DevicePlayVideo();
      return;
    case GC_SetVideoPosition:
      if (auto* request = As<VideoRequest>(c)) DeviceSetVideoPosition(*request);
      return;
    case GC_StopVideo:
      DeviceStopVideo();
      return;
    case GC_IsVideoEnded:
      // The answer is stored in the request as 1 or 0; the default device reports every video as
      // ended.
      if (auto* request = As<VideoRequest>(c)) request->ended = DeviceIsVideoEnded() ? 1 : 0;
      return;
    case GC_CloseVideo:
      DeviceCloseVideo();
      return;
    case GC_SetCursorMaterial:
      if (auto* cursor = As<CursorDesc>(c); cursor && cursor->material)
        cursorMaterial_ = *cursor->material;
      return;
    case GC_SetCursorPosition:
      MoveCursor(As<CursorDesc>(c));
      return;
    case GC_ShowCursor:
      DeviceShowCursor(true);
      return;
    case GC_HideCursor:
      DeviceShowCursor(false);
      return;
    case GC_BeginFrame:
      DeviceBeginFrame();
      queue_.ClearFaceCount();
      return;
    case GC_EndFrame:
      // Queued transparent meshes are flushed first, so the cursor, drawn unqueued, comes last in
      // the frame.
      if (sortingOn_) queue_.Flush();
      ExecuteOne(GC_SetMaterial, &cursorMaterial_);
      Draw(&cursorMesh_, false, true, false);
      DeviceEndFrame();
      return;
    case GC_FlushTransparent:
      if (sortingOn_) queue_.Flush();
      return;
    case GC_SortTransparentOn:
      sortingOn_ = true;
      return;
    case GC_SortTransparentOff:
      // Switching sorting off leaves anything already queued in place, because GC_EndFrame and
      // GC_FlushTransparent flush only while sorting is on.
      sortingOn_ = false;
      return;
    case GC_BeginRenderToTexture:
      if (auto* texture = As<TextureDesc>(c)) DeviceBeginRenderToTexture(*texture);
      return;
    case GC_EndRenderToTexture:
      DeviceEndRenderToTexture();
      return;
    case GC_Present:
      DevicePresent();
      return;
    case GC_Clear:
      DeviceClear(clear_.flags, clear_.colour, clear_.z, StencilOf(clear_.stencil));
      return;
    case GC_ClearZ:
      // Clears depth only, to the stored z, whatever flags the clear values hold.
      DeviceClear(CLEAR_DEPTH, 0, clear_.z, 0);
      return;
    case GC_LoadWorldMatrix:
      if (auto* m = As<const Matrix4>(c)) {
        // Emptying the stack makes this matrix the only entry; worldMatrix_ keeps the caller's
        // pointer, so later edits to that matrix show in GC_GetWorldMatrix.
        stack_.Clear();
        stack_.Push(m);
        worldMatrix_ = m;
        SetWorldFromStack();
      }
      return;
    case GC_SetViewMatrix:
      if (auto* m = As<const Matrix4>(c)) {
        DeviceSetTransform(TransformKind::kView, *m);
        viewMatrix_ = m;
      }
      return;
    case GC_SetProjectionMatrix:
      if (auto* m = As<const Matrix4>(c)) {
        DeviceSetTransform(TransformKind::kProjection, *m);
        projectionMatrix_ = m;
      }
      return;
    case GC_PushMatrix:
      // The new top is not sent to the device here.
      stack_.PushMultiplied(As<const Matrix4>(c));
      return;
    case GC_PopMatrix:
      // The device matrix is updated only when Pop reports that it removed an entry.
      if (stack_.Pop()) SetWorldFromStack();
      return;
    case GC_ApplyWorldMatrix:
      SetWorldFromStack();
      return;
    case GC_GetWorldMatrix:
      // Answers with the matrix last loaded by GC_LoadWorldMatrix, not the stack's current top,
      // and with null before any was loaded.
      c.data = const_cast<Matrix4*>(worldMatrix_);
      return;
    case GC_GetViewMatrix:
      c.data = const_cast<Matrix4*>(viewMatrix_);
      return;
    case GC_GetProjectionMatrix:
      c.data = const_cast<Matrix4*>(projectionMatrix_);
      return;
    case GC_SetViewport:
      // The device is called only when the viewport differs from the stored one.
      if (auto* viewport = As<ViewportDesc>(c); viewport && !ViewportDesc::Equals(*viewport, viewport_)) {
        viewport_ = *viewport;
        DeviceSetViewport(viewport_);
      }
      return;
    case GC_GetViewport:
      if (auto* viewport = As<ViewportDesc>(c)) *viewport = viewport_;
      return;
    case GC_SetClearValues:
      if (auto* values = As<ClearValues>(c)) clear_ = *values;
      return;
    case GC_SetTargetClearValues:
      if (auto* values = As<ClearValues>(c)) targetClear_ = *values;
      return;
    case GC_SetFillMode:
      if (auto* mode = As<int32_t>(c)) SetFillModeCached(*mode);
      return;
    case GC_GetFillMode:
      if (auto* mode = As<int32_t>(c)) *mode = fillMode_;
      return;
    case GC_SetZMode:
      if (auto* zmode = As<ZModeDesc>(c)) DeviceSetZMode(*zmode);
      return;
    case GC_SetCullMode:
      if (auto* mode = As<int32_t>(c)) SetCullModeCached(*mode);
      return;
    case GC_SetZBias:
      if (auto* bias = As<int32_t>(c)) SetZBiasCached(*bias);
      return;
    case GC_SetAlphaRef:
      // Only the byte at the data address is read as the reference.
      if (auto* ref = As<uint8_t>(c)) SetAlphaRefCached(*ref);
      return;
    case GC_SetTextureFactor:
      if (auto* colour = As<uint32_t>(c)) SetTextureFactorCached(*colour);
      return;
    case GC_SetTextureStages:
      if (auto* stage = As<TextureStageDesc>(c)) DeviceSetTextureStages(*stage);
      return;
    case GC_SetBlendMode:
      if (auto* mode = As<int32_t>(c)) SetBlendModeCached(*mode);
      return;
    case GC_SetClipping:
      // Any non-zero word turns clipping on.
      if (auto* on = As<int32_t>(c)) SetClippingCached(*on != 0);
      return;
    case GC_SetMaterialStages:
    case GC_SetMaterialStages2:
      if (auto* stage = As<TextureStageDesc>(c)) DeviceSetMaterialStage(*stage);
      return;
    case GC_SetMaterial:
      // A null data word clears the current material without any device call, so GC_GetMaterial
      // then answers null.
      if (auto* material = As<MaterialDesc>(c)) {
        DeviceApplyMaterial(*material);
        currentMaterial_ = material;
      } else {
        currentMaterial_ = nullptr;
      }
      return;
    case GC_GetMaterial:
      c.data = currentMaterial_;
      return;
    case GC_SetFog:
      if (auto* fog = As<FogDesc>(c)) DeviceSetFog(*fog);
      return;
    case GC_FogOn:
      SetFogEnabledCached(true);
      return;
    case GC_FogOff:
      SetFogEnabledCached(false);
      return;
    case GC_CreateVertexShader:
      if (auto* shader = As<VertexShaderDesc>(c)) {
        // Without source text, a vertex shader becomes the fixed-function form whose handle is its
        // vertex format, and a pixel shader gets handle 0.
        if (shader->source) {
          DeviceCreateVertexShader(*shader);
        } else {
          shader->kind = VSKIND_FIXED;
          shader->handle = shader->vertexFormat;
        }
      }
      return;
    case GC_CreatePixelShader:
      if (auto* shader = As<PixelShaderDesc>(c)) {
        if (shader->source)
          DeviceCreatePixelShader(*shader);
        else
          shader->handle = 0;
      }
      return;
    case GC_DeleteVertexShader:
      if (auto* shader = As<VertexShaderDesc>(c)) {
        // Only assembled vertex shaders are passed to the device, but every kind has its handle
        // reset to 0.
        if (shader->kind == VSKIND_ASSEMBLED) DeviceDeleteVertexShader(*shader);
        shader->handle = 0;
      }
      return;
    case GC_DeletePixelShader:
      if (auto* shader = As<PixelShaderDesc>(c)) {
        // Handle 0 means there is no device shader, so deleting twice calls the device once.
        if (shader->handle != 0) DeviceDeletePixelShader(*shader);
        shader->handle = 0;
      }
      return;
    case GC_SetVertexShaderConstant:
      if (auto* request = As<ShaderConstantRequest>(c)) DeviceSetVertexShaderConstants(*request);
      return;
    case GC_UploadVertices:
    case GC_UploadVertices2:
      // The numbered variants of the upload and release ops take the same path as the plain ones.
      UploadMesh(As<MeshBuffer>(c), false);
      return;
    case GC_UploadIndexedMesh:
    case GC_UploadIndexedMesh2:
      UploadMesh(As<MeshBuffer>(c), true);
      return;
    case GC_ReleaseVertices:
    case GC_ReleaseVertices2:
      ReleaseMesh(As<MeshBuffer>(c), false);
      return;
    case GC_ReleaseIndexedMesh:
    case GC_ReleaseIndexedMesh2:
      ReleaseMesh(As<MeshBuffer>(c), true);
      return;
    case GC_DrawList:
      // The flags are strip, indexed, and may-queue: only the indexed list and the indexed strip
      // may be put in the transparent queue, while GC_DrawIndexedListNow draws at once.
      Draw(As<MeshBuffer>(c), false, false, false);
      return;
    case GC_DrawIndexedList:
      Draw(As<MeshBuffer>(c), false, true, true);
      return;
    case GC_DrawIndexedListNow:
      Draw(As<MeshBuffer>(c), false, true, false);
      return;
    case GC_DrawStrip:
      Draw(As<MeshBuffer>(c), true, false, false);
      return;
    case GC_DrawIndexedStrip:
      Draw(As<MeshBuffer>(c), true, true, true);
      return;
    case GC_LockIndices:
      if (auto* mesh = As<MeshBuffer>(c)) LockIndices(*mesh);
      return;
    case GC_UnlockIndices:
      if (auto* mesh = As<MeshBuffer>(c)) UnlockIndices(*mesh);
      return;
    case GC_DefineLights:
      DefineLights(As<LightSelection>(c));
      return;
    case GC_SetLights:
      SetLights(As<LightSelection>(c));
      return;
    case GC_GetLights:
      c.data = currentLights_;
      return;
    case GC_DrawText:
      if (auto* text = As<TextDesc>(c)) DeviceDrawText(*text);
      return;
    case GC_Screenshot:
      if (auto* image = As<ImageFileDesc>(c)) DeviceScreenshot(*image);
      return;
    case GC_SaveTextureImage:
      if (auto* image = As<ImageFileDesc>(c)) DeviceSaveTextureImage(*image);
      return;
    case GC_Callback:
      // The callback runs before the walk reads this record's next word, so it can still change
      // the records that follow.
      if (auto* callback = As<GraphicCallback>(c)) callback->Callback();
      return;
    case GC_BeginDeferred:
      deferred_.Begin();
      return;
    case GC_FlushDeferred:
      deferred_.Flush();
      return;
    case GC_Call:
      if (auto* chain = As<GraphicCommand>(c)) {
        // A sub-chain at depth kMaxCallDepth is skipped with a log line, and the walk goes on with
        // this chain's next record. A chain that calls itself nests 256 calls deep before one is
        // skipped.
        if (callDepth_ >= kMaxCallDepth) {
          Log("Renderer: command chains nested deeper than %d; call skipped\n", kMaxCallDepth);
          return;
        }
        // The depth is restored after the sub-chain, so sibling calls in one chain each start from
        // the same depth.
        ++callDepth_;
        Execute(chain);
        --callDepth_;
      }
      return;
    default:
      // Op numbers outside 1..92 and those without meaning do nothing.
      return;
  }
}
