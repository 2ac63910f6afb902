// The DirectX 7 build's textures (creation, upload, release) and draws from
// memory.
#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "render/d3d7/DirectX7Graphic.h"
#include "render/glstate/GlTextureFormats.h"

bool DirectX7Graphic::CreateDeviceTexture(TextureDesc& texture) {
  const int32_t skip = texture.MipSkip();
  int32_t width = std::max(texture.pictureWidth >> skip, 1);
  int32_t height = std::max(texture.pictureHeight >> skip, 1);
  int32_t levels = 1;
  if (texture.flags & TEXFLAG_BUILD_MIPS) levels = std::max(texture.mipCount - skip, 0);
  const int32_t limit = properties_.maxTextureSize > 0 ? properties_.maxTextureSize : 2048;
  while (width > limit || height > limit) {
    width = std::max(width >> 1, 1);
    height = std::max(height >> 1, 1);
  }
  const gl::PixelFormat format = glstate::DeviceFormatOf(texture.format, false);
  const int32_t slot = TakeTextureSlot();
  if (slot < 0) {
    Log("DX7 : all %d texture slots are in use; texture not made\n", int32_t(textures_.size()));
    return false;
  }
  std::string error;
  const uint32_t made = device_.CreateTexture(width, height, levels, format, false, &error);
  if (!made) {
    Log("DX7 : texture of %dx%d not made (%s)\n", width, height, error.c_str());
    return false;
  }
  textures_[size_t(slot)] = made;
  texture.deviceWidth = width;
  texture.deviceHeight = height;
  texture.mipCount = device_.TextureLevels(made);
  // The mip flag says whether levels were made.
  if (texture.mipCount > 1) texture.flags |= TEXFLAG_BUILD_MIPS;
  else texture.flags &= ~TEXFLAG_BUILD_MIPS;
  texture.format = glstate::FormatCodeOf(format);
  texture.slot = slot;
  return true;
}

void DirectX7Graphic::UploadDeviceTexture(TextureDesc& texture) {
  const uint32_t made = TextureOfSlot(texture.slot);
  if (!made || (texture.flags & TEXFLAG_RENDER_TARGET) || !texture.pixels) return;
  int32_t w = texture.pictureWidth, h = texture.pictureHeight;
  if (w <= 0 || h <= 0 || int64_t(w) * h > int64_t(kStagingPixels)) return;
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
  // This build loads without the mirroring and dithering options.
  glstate::BoxScaleOptions plain;
  plain.mirror = false;
  glstate::BoxScale(texture.pixels, w, h, level.data(), dw, dh, plain);
  device_.UploadTexture(made, 0, level.data(), dw, dh);
  if (device_.TextureLevels(made) > 1) device_.GenerateMipLevels(made, 0);
}

void DirectX7Graphic::DeviceLoadTexture(TextureDesc& texture) {
  if (!device_.Exists()) return;
  if (texture.slot == -1 && !CreateDeviceTexture(texture)) return;
  UploadDeviceTexture(texture);
}

void DirectX7Graphic::DeviceReleaseTexture(TextureDesc& texture) {
  const uint32_t made = TextureOfSlot(texture.slot);
  if (!made) return;
  // Under the frame semaphore (inside a frame the main thread holds it).
  const bool take = frameSemaphore_ && !frameOpen_;
  if (take) frameSemaphore_->acquire();
  if (boundTexture_ == made) {
    boundTexture_ = 0;
    device_.SetStageTexture(0, 0);
  }
  device_.ReleaseTexture(made);
  textures_[size_t(texture.slot)] = 0;
  if (take) frameSemaphore_->release();
}

void DirectX7Graphic::DeviceDrawMesh(MeshBuffer& mesh, bool strip, bool indexed) {
  if (!device_.Exists()) return;
  // From memory, laid out by the vertex format code.
  const uint32_t format = mesh.vertexShader ? mesh.vertexShader->vertexFormat : vertexShader_.vertexFormat;
  int32_t stride = VertexFormatSize(format);
  if (stride <= 0) stride = mesh.stride;
  if (stride <= 0 || !mesh.vertices) return;
  const gl::Primitive primitive = strip ? gl::Primitive::kTriangleStrip : gl::Primitive::kTriangleList;
  gl::VertexSource source;
  source.data = mesh.vertices;
  source.stride = stride;
  source.format = format;
  if (!indexed) {
    device_.Draw(primitive, source, mesh.vertexCount, mesh.faceCount, nullptr, 0);
    return;
  }
  // The indices the faces need, from the start of the array, checked
  // against the arrays (a bad one would read past the vertices).
  const int32_t used = strip ? mesh.faceCount + 2 : mesh.faceCount * 3;
  if (!mesh.indices || (mesh.indexCount > 0 && used > mesh.indexCount)) return;
  for (int32_t i = 0; i < used; ++i)
    if (mesh.indices[i] >= mesh.vertexCount) {
      Log("DX7 : mesh index %d out of its %d vertices; not drawn\n", mesh.indices[i], mesh.vertexCount);
      return;
    }
  gl::IndexSource indices;
  indices.data = mesh.indices;
  device_.Draw(primitive, source, mesh.vertexCount, mesh.faceCount, &indices, 0);
}

void DirectX7Graphic::DeviceDrawText(const TextDesc& text) { textFont_.Draw(device_, text, false); }
