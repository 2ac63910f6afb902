// The renderer's data on the device: textures (creation, upload, release),
// drawing into a texture, mesh buffers with their upload runs, the draws, and
// pictures of the render target and of textures.
#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "render/gl/DirectXGraphic.h"
#include "render/glstate/GlTextureFormats.h"

// Makes a cube texture on the device and claims a texture slot for it. It returns false only when
// the device refuses, so the caller can fall back to a plain texture. When the slot table is full,
// the cube just made is released and true is returned with the slot left at -1.
bool DirectXGraphic::CreateCubeTexture(TextureDesc& texture) {
  const int32_t skip = texture.MipSkip();
  // Every face is square, with its edge taken from the picture's width after the mip skip and
  // never below 8. For example, width 256 with skip 1 gives 128, and width 8 with skip 2 gives 2,
  // raised to 8.
  const int32_t edge = std::max(texture.pictureWidth >> skip, 8);
  const int32_t levels = (texture.flags & TEXFLAG_BUILD_MIPS) ? 0 : 1;
  gl::PixelFormat format = glstate::DeviceFormatOf(texture.format, true);
  // Compressed formats are asked for unconditionally here, so they fall back to 32-bit ARGB when
  // the adapter reports no compressed textures.
  if ((format == gl::PixelFormat::kDXT1 || format == gl::PixelFormat::kDXT5) && !properties_.compressedTextures)
    format = gl::PixelFormat::kARGB8888;
  std::string error;
  const uint32_t made = device_.CreateCubeTexture(edge, levels, format, &error);
  if (!made) return false;
  const int32_t slot = textureSlots_.Take();
  if (slot < 0) {
    Log("%s : all %d texture slots are in use; texture not made\n", profile_.logName, textureSlots_.Capacity());
    device_.ReleaseTexture(made);
    return true;  // nothing made, and no plain texture either
  }
  textures_[size_t(slot)] = made;
  texture.deviceWidth = edge;
  // The height is recorded from the picture's height by the same rule, although the faces are made
  // with the width's edge.
  texture.deviceHeight = std::max(texture.pictureHeight >> skip, 8);
  texture.mipCount = device_.TextureLevels(made);
  texture.format = glstate::FormatCodeOf(format);
  texture.slot = slot;
  return true;
}

bool DirectXGraphic::CreateDeviceTexture(TextureDesc& texture) {
  if (!device_.Exists()) return false;
  // A cube texture when the device can make it, else a plain one.
  if (texture.flags & TEXFLAG_CUBE) {
    // True with the slot still -1 means the table was full; the result is then false, and no plain
    // texture is tried either.
    if (CreateCubeTexture(texture)) return texture.slot != -1;
    // The cube flag is dropped so that the record and the later upload treat the texture as plain.
    texture.flags &= ~TEXFLAG_CUBE;
  }
  const int32_t skip = texture.MipSkip();
  int32_t width = std::max(texture.pictureWidth >> skip, 1);
  int32_t height = std::max(texture.pictureHeight >> skip, 1);
  int32_t levels = 1;
  if (texture.flags & TEXFLAG_BUILD_MIPS) {
    // The mip skip drops levels from the top. For example, 9 levels with skip 2 leaves 7, and any
    // count at or below 0 becomes 0.
    levels = texture.mipCount - skip;
    if (levels <= 0) levels = 0;
  }
  // What the device can make: sides within its limit, a format it has.
  const int32_t limit = properties_.maxTextureSize > 0 ? properties_.maxTextureSize : 2048;
  // Both sides are halved together until each fits, so the aspect ratio is kept. For example,
  // 4096x1024 under a limit of 2048 becomes 2048x512.
  while (width > limit || height > limit) {
    width = std::max(width >> 1, 1);
    height = std::max(height >> 1, 1);
  }
  // Compressed formats are asked for only when the profile allows them; the line below still falls
  // back to 32-bit when the adapter has no compression.
  gl::PixelFormat format = glstate::DeviceFormatOf(texture.format, profile_.compressedTextures);
  if ((format == gl::PixelFormat::kDXT1 || format == gl::PixelFormat::kDXT5) && !properties_.compressedTextures)
    format = gl::PixelFormat::kARGB8888;
  // A texture is made as a render target only in profiles that draw into textures; otherwise the
  // flag stays on the record, but the texture is a plain one.
  const bool renderTarget = profile_.drawIntoTextures && (texture.flags & TEXFLAG_RENDER_TARGET) != 0;
  std::string error;
  const uint32_t made = device_.CreateTexture(width, height, levels, format, renderTarget, &error);
  if (!made) {
    Log("%s : texture of %dx%d not made (%s)\n", profile_.logName, width, height, error.c_str());
    return false;
  }
  const int32_t slot = textureSlots_.Take();
  if (slot < 0) {
    Log("%s : all %d texture slots are in use; texture not made\n", profile_.logName, textureSlots_.Capacity());
    device_.ReleaseTexture(made);
    return false;
  }
  textures_[size_t(slot)] = made;
  // This count lets DeviceReleaseTexture notice when the last render target is gone.
  if (renderTarget) ++renderTargetCount_;
  texture.deviceWidth = width;
  texture.deviceHeight = height;
  texture.mipCount = device_.TextureLevels(made);
  // UploadHalved generates levels whenever the device made more than one, so in these profiles the
  // mip flag is set from the level count actually made.
  if (!profile_.uploadOptions) {
    // The mip flag says whether levels were made.
    if (texture.mipCount > 1) texture.flags |= TEXFLAG_BUILD_MIPS;
    else texture.flags &= ~TEXFLAG_BUILD_MIPS;
  }
  texture.format = glstate::FormatCodeOf(format);
  texture.slot = slot;
  return true;
}

namespace {

// The box filter of an upload: mirrored at the picture's edges unless the
// record asks for no mirroring; dithered to the texture's 16-bit format
// when it asks for dithering.
glstate::BoxScaleOptions UploadScaling(const TextureDesc& texture) {
  glstate::BoxScaleOptions options;
  options.mirror = (texture.flags & TEXFLAG_NO_MIRROR) == 0;
  options.ditherFormat = (texture.flags & TEXFLAG_DITHER) ? texture.format : 0;
  return options;
}

// Cube faces are always dithered.
glstate::BoxScaleOptions CubeScaling(const TextureDesc& texture) {
  glstate::BoxScaleOptions options;
  options.mirror = (texture.flags & TEXFLAG_NO_MIRROR) == 0;
  options.ditherFormat = texture.format;
  return options;
}

}  // namespace

void DirectXGraphic::UploadCubeFaces(TextureDesc& texture, uint32_t made) {
  // Each face from its own name, read into the first staging buffer with
  // the skip as pre-made level. The first face is read again: the loader
  // blended the further names over it as if they were layers.
  const int32_t edge = texture.deviceWidth;
  // One scratch face of edge x edge pixels is reused for every face.
  std::vector<uint32_t> face(size_t(edge) * size_t(edge));
  for (int i = 0; i < 6 && i < kTextureLayerCount; ++i) {
    const char* name = texture.names[i];
    // Loading stops at the first missing name, so faces after a gap are never uploaded.
    if (!name || !*name) break;
    PictureInfo info;
    info.hue = texture.colourize[i][0];
    info.saturation = texture.colourize[i][1];
    info.lightnessOffset = texture.colourize[i][2];
    int32_t level = texture.MipSkip();
    // The level is passed in as the skip and comes back from the loader; if a load fails, only
    // that face is skipped and it stays unfilled.
    if (!Picture().Load(name, 0, StagingPixels(0), kStagingPixels, &info, &level)) continue;
    // When the loader returns level 0, the record's skip is cleared.
    if (level == 0 && texture.MipSkip() > 0) texture.SetMipSkip(0);
    // The picture must fit the staging buffer; a face that is empty or too large is skipped.
    if (info.width <= 0 || info.height <= 0 || int64_t(info.width) * info.height > int64_t(kStagingPixels)) continue;
    glstate::BoxScale(StagingPixels(0), info.width, info.height, face.data(), edge, edge, CubeScaling(texture));
    device_.UploadTexture(made, 0, face.data(), edge, edge, i);
  }
  // Levels for all faces are generated from level 0 once every face is in.
  if (texture.flags & TEXFLAG_BUILD_MIPS) device_.GenerateMipLevels(made, 0);
}

void DirectXGraphic::UploadDeviceTexture(TextureDesc& texture) {
  const uint32_t made = TextureOfSlot(texture.slot);
  // Render targets and records without pixels get nothing uploaded; their contents come from
  // drawing or stay as made.
  if (!made || (texture.flags & TEXFLAG_RENDER_TARGET) || !texture.pixels) return;
  if (device_.IsCube(made)) {
    UploadCubeFaces(texture, made);
    return;
  }
  const int32_t pw = texture.pictureWidth, ph = texture.pictureHeight;
  // The picture must fit the staging capacity; anything larger is not uploaded at all.
  if (pw <= 0 || ph <= 0 || int64_t(pw) * ph > int64_t(kStagingPixels)) return;
  if (!profile_.uploadOptions) {
    UploadHalved(texture, made);
    return;
  }
  const int32_t dw = texture.deviceWidth, dh = texture.deviceHeight;
  std::vector<uint32_t> level(size_t(dw) * size_t(dh));
  glstate::BoxScale(texture.pixels, pw, ph, level.data(), dw, dh, UploadScaling(texture));
  device_.UploadTexture(made, 0, level.data(), dw, dh);
  const int32_t levels = device_.TextureLevels(made);
  // Without the mip flag, or when the device made a single level, level 0 is all there is.
  if (!(texture.flags & TEXFLAG_BUILD_MIPS) || levels <= 1) return;
  // When no named level is read, generation starts from level 0; otherwise it starts from the last
  // level that was read.
  int32_t lastFilled = 0;
  if (texture.flags & TEXFLAG_MIPS_FROM_NAMES) {
    // Level i from name i + 1, read plain into the first staging buffer as
    // a picture of (width >> i) x (height >> i).
    for (int32_t i = 1; i < texture.layerCount && i < levels && i < kTextureLayerCount; ++i) {
      const char* name = texture.names[i];
      if (!name || !*name) break;
      PictureInfo info;
      // On a failed load, the levels from here on are left to generation.
      if (!Picture().Load(name, 0, StagingPixels(0), kStagingPixels, &info, nullptr)) break;
      // The named picture is taken to be the full picture halved i times. For example, 256x128 at
      // i = 2 gives 64x32, with no side below 1.
      const int32_t sw = std::max(pw >> i, 1), sh = std::max(ph >> i, 1);
      const int32_t lw = std::max(dw >> i, 1), lh = std::max(dh >> i, 1);
      std::vector<uint32_t> mip(size_t(lw) * size_t(lh));
      glstate::BoxScale(StagingPixels(0), sw, sh, mip.data(), lw, lh, UploadScaling(texture));
      device_.UploadTexture(made, i, mip.data(), lw, lh);
      lastFilled = i;
    }
  }
  device_.GenerateMipLevels(made, lastFilled);
}

void DirectXGraphic::UploadHalved(TextureDesc& texture, uint32_t made) {
  int32_t w = texture.pictureWidth, h = texture.pictureHeight;
  const int32_t dw = texture.deviceWidth, dh = texture.deviceHeight;
  // The staging picture halved in place until each side is within a factor
  // 2 of the texture's, then scaled into the texture and its levels.
  while (w >= 2 * dw && w > 1) {
    TgaPicture::HalveWidth(texture.pixels, w, h);
    w /= 2;
  }
  while (h >= 2 * dh && h > 1) {
    TgaPicture::HalveHeight(texture.pixels, w, h);
    h /= 2;
  }
  std::vector<uint32_t> level(size_t(dw) * size_t(dh));
  // Plain scaling uses no edge mirroring and no dithering.
  glstate::BoxScaleOptions plain;
  plain.mirror = false;
  glstate::BoxScale(texture.pixels, w, h, level.data(), dw, dh, plain);
  device_.UploadTexture(made, 0, level.data(), dw, dh);
  if (device_.TextureLevels(made) > 1) device_.GenerateMipLevels(made, 0);
}

void DirectXGraphic::DeviceLoadTexture(TextureDesc& texture) {
  if (!device_.Exists()) return;
  // The device texture is made only on the first load, while the slot is still -1; later loads
  // only upload again.
  if (texture.slot == -1 && !CreateDeviceTexture(texture)) return;
  // The upload runs between AcquireFrame and ReleaseFrame, as the release does.
  AcquireFrame();
  UploadDeviceTexture(texture);
  ReleaseFrame();
}

void DirectXGraphic::DeviceReleaseTexture(TextureDesc& texture) {
  const uint32_t made = TextureOfSlot(texture.slot);
  if (!made) return;
  AcquireFrame();
  if (texture.flags & TEXFLAG_RENDER_TARGET) {
    // Once the last render target is gone, the render surface is marked unmade, so the next
    // texture drawn into sets a new surface size.
    if (renderTargetCount_ > 0 && --renderTargetCount_ == 0) renderSurfaceMade_ = false;
  }
  // The texture is unbound from any stage that holds it. This keeps the bound-texture cache from
  // naming a released texture, so the next bind of any texture reaches the device.
  for (int stage = 0; stage < 2; ++stage) {
    if (boundTexture_[stage] != made) continue;
    boundTexture_[stage] = 0;
    device_.SetStageTexture(stage, 0);
  }
  device_.ReleaseTexture(made);
  textures_[size_t(texture.slot)] = 0;
  textureSlots_.Free(texture.slot);
  ReleaseFrame();
}

void DirectXGraphic::DeviceBeginRenderToTexture(TextureDesc& texture) {
  const uint32_t made = TextureOfSlot(texture.slot);
  if (!made) return;
  // The surface size and viewport come from the first texture drawn into. Later textures reuse
  // them; for example, after a 256x256 target, a 512x512 one is drawn at 256x256.
  if (!renderSurfaceMade_) {
    renderSurfaceMade_ = true;
    renderSurfaceWidth_ = texture.deviceWidth;
    renderSurfaceHeight_ = texture.deviceHeight;
    renderSurfaceViewport_ = ViewportDesc();
    renderSurfaceViewport_.width = uint32_t(renderSurfaceWidth_);
    renderSurfaceViewport_.height = uint32_t(renderSurfaceHeight_);
  }
  // If the device refuses, drawingToTexture_ stays false, so the matching end does nothing.
  if (!device_.BeginRenderToTexture(made, renderSurfaceWidth_, renderSurfaceHeight_)) return;
  drawingToTexture_ = true;
  const ViewportDesc& v = renderSurfaceViewport_;
  device_.SetViewport(int32_t(v.x), int32_t(v.y), int32_t(v.width), int32_t(v.height), v.minZ, v.maxZ);
  // Only the colour is cleared, to the current target's clear colour.
  device_.Clear(true, false, false, CurrentTargetClearValues().colour, 1.0f, 0);
}

void DirectXGraphic::DeviceEndRenderToTexture() {
  if (!drawingToTexture_) return;
  drawingToTexture_ = false;
  device_.EndRenderToTexture();
  // The screen's viewport is restored from the base's current one.
  DeviceSetViewport(CurrentViewport());
}

void DirectXGraphic::DeviceUploadMesh(MeshBuffer& mesh, bool indexed) {
  if (!device_.Exists() || mesh.stride <= 0 || !mesh.vertices || mesh.vertexCount <= 0) {
    mesh.slot = -1;
    return;
  }
  // Vertices: appended to the open run, or a new buffer for the whole run.
  const int32_t batch = mesh.batchVertexCount;
  int32_t remaining = 0;
  if (batch > 0) {
    remaining = batch - mesh.vertexCount;
    mesh.batchVertexCount = remaining;
  }
  // Appending needs an open run whose slot still has a vertex buffer; anything else starts a new
  // buffer.
  const bool append = batch > 0 && !batchClosed_ && batchSlot_ >= 0 && buffers_[size_t(batchSlot_)].vertexBuffer;
  bool newVertexBuffer = false;
  if (!append) {
    // The new buffer is sized for this mesh plus the rest of its run, which is just this mesh
    // outside a run.
    const size_t bytes = size_t(std::max(remaining, 0) + mesh.vertexCount) * size_t(mesh.stride);
    const bool dynamic = (mesh.bufferFlags & MESHFLAG_DYNAMIC_VERTICES) != 0;
    const int32_t slot = bufferSlots_.Take();
    const uint32_t buffer = slot >= 0 ? device_.CreateBuffer(bytes, dynamic) : 0;
    // When no slot or no buffer can be had, the mesh gets slot -1 and is drawn from memory. The
    // run is also closed, so the run's next mesh starts a buffer sized for what remains.
    if (!buffer) {
      if (slot >= 0) bufferSlots_.Free(slot);
      else Log("%s : all %d buffer slots are in use; mesh drawn from memory\n", profile_.logName, bufferSlots_.Capacity());
      mesh.bufferFlags &= ~MESHFLAG_DEVICE_BUFFER;
      mesh.slot = -1;
      batchClosed_ = true;
      return;
    }
    // Kind 1 marks a dynamic buffer and kind 2 a managed one.
    buffers_[size_t(slot)] = BufferEntry{dynamic ? 1 : 2, buffer, 0};
    batchSlot_ = slot;
    batchVertexOffset_ = 0;
    newVertexBuffer = true;
  }
  BufferEntry& entry = buffers_[size_t(batchSlot_)];
  mesh.slot = batchSlot_;
  device_.WriteBuffer(entry.vertexBuffer, size_t(batchVertexOffset_) * size_t(mesh.stride), mesh.vertices,
                      size_t(mesh.vertexCount) * size_t(mesh.stride));
  batchVertexOffset_ += mesh.vertexCount;
  // The run stays open only while vertices of it are still due.
  batchClosed_ = batch <= 0 || remaining <= 0;
  if (!indexed) return;

  // Indices: a new buffer for the first mesh of a vertex buffer or a mesh
  // outside a run, else appended.
  const int32_t count = mesh.uploadIndexCount > 0 ? mesh.uploadIndexCount : mesh.indexCount;
  // Without indices the device-buffer flag is cleared, but the vertices stay uploaded in the slot.
  if (!mesh.indices || count <= 0) {
    mesh.bufferFlags &= ~MESHFLAG_DEVICE_BUFFER;
    return;
  }
  if (mesh.batchIndexCount == 0 || newVertexBuffer || !entry.indexBuffer) {
    // The index buffer holds this mesh's indices plus the run's remaining ones, at 2 bytes per
    // 16-bit index.
    const int32_t rest = std::max(mesh.batchIndexCount - count, 0);
    const size_t bytes = size_t(rest + count) * 2;
    // A fresh index buffer replaces any older one in the entry, whose indices are then gone.
    if (entry.indexBuffer) device_.ReleaseBuffer(entry.indexBuffer);
    entry.indexBuffer = device_.CreateBuffer(bytes, (mesh.bufferFlags & MESHFLAG_DYNAMIC_INDICES) != 0);
    batchIndexOffset_ = 0;
  }
  // The base vertex is where this mesh starts in the shared buffer, so its indices can stay local.
  // In the example above, the second mesh gets 300 - 200 = 100.
  mesh.baseVertex = batchVertexOffset_ - mesh.vertexCount;
  mesh.firstIndex = batchIndexOffset_;
  device_.WriteBuffer(entry.indexBuffer, size_t(batchIndexOffset_) * 2, mesh.indices, size_t(count) * 2);
  batchIndexOffset_ += count;
}

void DirectXGraphic::UnlockIndices(MeshBuffer& mesh) {
  // The rewritten indices, 3 per face at 2 bytes each, overwrite the mesh's range starting at its
  // first index, and only when the slot is used and has an index buffer.
  if (mesh.indexWrite && mesh.faceCount > 0 && bufferSlots_.Used(mesh.slot)) {
    const BufferEntry& entry = buffers_[size_t(mesh.slot)];
    if (entry.indexBuffer)
      device_.WriteBuffer(entry.indexBuffer, size_t(mesh.firstIndex) * 2, mesh.indexWrite,
                          size_t(mesh.faceCount) * 3 * 2);
  }
  MultiApiGraphic::UnlockIndices(mesh);
}

void DirectXGraphic::DeviceReleaseMesh(MeshBuffer& mesh, bool indexed) {
  if (!bufferSlots_.Used(mesh.slot)) return;
  BufferEntry& entry = buffers_[size_t(mesh.slot)];
  if (indexed) device_.ReleaseBuffer(entry.indexBuffer);
  device_.ReleaseBuffer(entry.vertexBuffer);
  // Releasing the slot of the open run closes that run, so a later mesh cannot append to a freed
  // entry.
  if (mesh.slot == batchSlot_) {
    batchClosed_ = true;
    batchSlot_ = -1;
  }
  entry = BufferEntry();
  bufferSlots_.Free(mesh.slot);
  if (lastBufferSlot_ == mesh.slot) lastBufferSlot_ = -1;
}

void DirectXGraphic::DeviceDrawMesh(MeshBuffer& mesh, bool strip, bool indexed) {
  if (!device_.Exists()) return;
  // The mesh's own vertex shader gives the format; without one, the current shader's format is
  // used.
  uint32_t format = mesh.vertexShader ? mesh.vertexShader->vertexFormat : vertexShader_.vertexFormat;
  int32_t stride = 0;
  if (profile_.vertexSizes) {
    stride = mesh.stride > 0 ? mesh.stride : GetVertexSize(format);
  } else {
    // Laid out by the vertex format code.
    stride = VertexFormatSize(format);
    if (stride <= 0) stride = mesh.stride;
  }
  if (stride <= 0) return;
  if (profile_.shaders) PrepareVertexShader(mesh.vertexShader);
  // Normalizing is sent to the device only when the mesh's wish differs from the cached state.
  if (profile_.normalizeNormals && (mesh.normalizeNormals != 0) != normalizeOn_) {
    normalizeOn_ = mesh.normalizeNormals != 0;
    device_.SetNormalize(normalizeOn_);
  }
  // The reflection matrix is recomputed on every draw and loaded into each stage whose coordinates
  // come from camera reflection.
  if (reflection_) {
    UpdateReflectionMatrix();
    for (int stage = 0; stage < 2; ++stage)
      if (coordSource_[stage] == gl::TexCoordSource::kCameraReflection)
        device_.SetTextureMatrix(stage, &textureMatrix_.m[0][0]);
  }
  const gl::Primitive primitive = strip ? gl::Primitive::kTriangleStrip : gl::Primitive::kTriangleList;
  // The index count drawn from the face count is the face count + 2 for a strip and 3 per face for
  // a list; for example, 10 faces use 12 or 30.
  const int32_t used = strip ? mesh.faceCount + 2 : mesh.faceCount * 3;
  gl::VertexSource source;
  source.stride = stride;
  source.format = format;
  if (mesh.slot == -1) {
    if (!mesh.vertices) return;
    source.data = mesh.vertices;
    if (!indexed) {
      device_.Draw(primitive, source, mesh.vertexCount, mesh.faceCount, nullptr, 0);
      return;
    }
    // Indices are checked against the arrays they index (a bad one would
    // read past the vertices).
    const int32_t first = profile_.firstIndex ? mesh.firstIndex : 0;
    // A mesh with no index count is taken to hold exactly the indices it draws.
    const int32_t available = mesh.indexCount > 0 ? mesh.indexCount : used;
    // For example, first 6 with 30 used needs 36 indices, so 33 available means nothing is drawn.
    if (!mesh.indices || first < 0 || first + used > available) return;
    for (int32_t i = 0; i < used; ++i)
      if (mesh.indices[first + i] >= mesh.vertexCount) {
        Log("%s : mesh index %d out of its %d vertices; not drawn\n", profile_.logName, mesh.indices[first + i],
            mesh.vertexCount);
        return;
      }
    gl::IndexSource indices;
    indices.data = mesh.indices;
    indices.first = first;
    device_.Draw(primitive, source, mesh.vertexCount, mesh.faceCount, &indices, 0);
    return;
  }
  if (!bufferSlots_.Used(mesh.slot)) return;
  const BufferEntry& entry = buffers_[size_t(mesh.slot)];
  // A dynamic buffer released for a reset is drawn again once its owner
  // uploads it again.
  if (entry.kind == 3 || !entry.vertexBuffer) return;
  source.buffer = entry.vertexBuffer;
  // The slot of the last buffer drawn is remembered, and releasing that slot clears it.
  lastBufferSlot_ = mesh.slot;
  if (!indexed) {
    device_.Draw(primitive, source, mesh.vertexCount, mesh.faceCount, nullptr, 0);
    return;
  }
  gl::IndexSource indices;
  // With a device index buffer, the mesh's range starts at its first index, and the base vertex
  // shifts it into the shared vertices. Without one, the memory indices are used.
  if (entry.indexBuffer) {
    indices.buffer = entry.indexBuffer;
    indices.first = mesh.firstIndex;
  } else if (mesh.indices) {
    indices.data = mesh.indices;
  } else {
    return;
  }
  device_.Draw(primitive, source, mesh.vertexCount, mesh.faceCount, &indices, mesh.baseVertex);
}

void DirectXGraphic::DeviceScreenshot(const ImageFileDesc& image) {
  if (!device_.Exists() || !image.fileName) return;
  const gl::BackBufferDesc& bb = device_.BackBuffer();
  const int32_t w = bb.width, h = bb.height;
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  if (!device_.ReadPixels(0, 0, w, h, pixels.data())) return;
  // 32-bit back buffers are saved as read; 16-bit 565 ones are packed below, and any other format
  // saves nothing.
  if (bb.colour == gl::PixelFormat::kXRGB8888 || bb.colour == gl::PixelFormat::kARGB8888) {
    Picture().SaveTopDown(image.fileName, image.origin, pixels.data(), w, h, 0);
  } else if (bb.colour == gl::PixelFormat::kRGB565) {
    std::vector<uint16_t> packed(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      // The top 5, 6 and 5 bits of red, green and blue are kept from 0xAARRGGBB. For example,
      // 0xFFFFFFFF gives 0xFFFF, and 0xFF00FF00 gives 0x07E0.
      packed[i] = uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
    }
    Picture().SaveTopDown(image.fileName, image.origin, packed.data(), w, h, 2);
  }
}

void DirectXGraphic::DeviceSaveTextureImage(const ImageFileDesc& image) {
  // Texture pictures are saved only once a render surface has been made.
  if (!renderSurfaceMade_ || !image.fileName) return;
  const uint32_t made = TextureOfSlot(image.slot);
  if (!made) return;
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!device_.ReadTexture(made, &w, &h, &pixels)) return;
  // Texture rows are saved bottom-up, whereas the screenshot saves rows top-down.
  Picture().SaveBottomUp(image.fileName, image.origin, pixels.data(), w, h, 0);
}

void DirectXGraphic::DeviceDrawText(const TextDesc& text) { textFont_.Draw(device_, text, profile_.textBox); }
