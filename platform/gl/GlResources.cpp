// The device's textures and buffers.
#include "platform/gl/GlApi.h"
#include "platform/gl/GlDevice.h"
#include "platform/gl/GlProcs.h"

namespace gl {

namespace {

// Maps a pixel format to an OpenGL internal format; 0 means the format is unavailable. The DXT
// formats map only when compressed textures are supported, and both RGB888 and XRGB8888 map to
// GL_RGB8.
GLenum TextureStorage(PixelFormat format, bool compressed) {
  switch (format) {
    case PixelFormat::kRGB565: return GL_RGB565;
    case PixelFormat::kARGB1555: return GL_RGB5_A1;
    case PixelFormat::kARGB4444: return GL_RGBA4;
    case PixelFormat::kRGB888:
    case PixelFormat::kXRGB8888: return GL_RGB8;
    case PixelFormat::kARGB8888: return GL_RGBA8;
    case PixelFormat::kDXT1: return compressed ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : 0;
    case PixelFormat::kDXT5: return compressed ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : 0;
    default: return 0;
  }
}

// Counts the levels of a full mip chain from the longer side. For example, 256 halves to 128, 64,
// 32, 16, 8, 4, 2 and 1, giving 9 levels; 100 gives 7 (50, 25, 12, 6, 3, 1).
int32_t FullChain(int32_t width, int32_t height) {
  int32_t levels = 1;
  for (int32_t side = width > height ? width : height; side > 1; side >>= 1) ++levels;
  return levels;
}

}  // namespace

// Texture work binds the texture it changes; the stages' textures come back.
void Device::RestoreStageTextures() {
  // Each texture call below binds its own texture on the active unit; rebinding every stage
  // restores what the draw state expects.
  for (int stage = 0; stage < kStages; ++stage) BindStageTexture(stage);
}

bool Device::IsCube(uint32_t texture) const {
  auto it = textures_.find(texture);
  // An unknown handle counts as not a cube.
  return it != textures_.end() && it->second.cube;
}

uint32_t Device::CreateCubeTexture(int32_t edge, int32_t levels, PixelFormat format, std::string* error) {
  if (!context_) {
    if (error) *error = "no device";
    return 0;
  }
  const GLenum storage = TextureStorage(format, properties_.compressedTextures);
  if (!storage || edge <= 0 || edge > properties_.maxTextureSize) {
    if (error) *error = !storage ? "texture format not available" : "cube edge out of range";
    return 0;
  }
  const int32_t chain = FullChain(edge, edge);
  // A level count of zero or less, or more than the chain holds, becomes the full chain; an edge
  // of 64 with 0 or 10 levels gives 7.
  if (levels <= 0 || levels > chain) levels = chain;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
  for (int face = 0; face < 6; ++face)
    for (int32_t level = 0; level < levels; ++level) {
      // Each level halves the edge, with a floor of 1.
      const int32_t side = edge >> level > 0 ? edge >> level : 1;
      glTexImage2D(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GLint(storage), side, side, 0,
                   GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
  // Limiting the maximum level to the levels allocated keeps a short chain complete for sampling.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, levels - 1);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  // One error check covers every allocation call above. On failure the texture is deleted and 0 is
  // returned.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    if (error) *error = "the driver refused the cube texture";
    RestoreStageTextures();
    return 0;
  }
  // Only textures the driver accepted are recorded, together with their size, level count and
  // internal format.
  TextureInfo info{edge, edge, levels, storage};
  info.cube = true;
  textures_[texture] = info;
  RestoreStageTextures();
  return texture;
}

uint32_t Device::CreateTexture(int32_t width, int32_t height, int32_t levels, PixelFormat format,
                               bool renderTarget, std::string* error) {
  if (!context_) {
    if (error) *error = "no device";
    return 0;
  }
  const GLenum storage = TextureStorage(format, properties_.compressedTextures);
  if (!storage || width <= 0 || height <= 0 || width > properties_.maxTextureSize ||
      height > properties_.maxTextureSize) {
    if (error) *error = !storage ? "texture format not available" : "texture size out of range";
    return 0;
  }
  const int32_t chain = FullChain(width, height);
  if (levels <= 0 || levels > chain) levels = chain;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  for (int32_t level = 0; level < levels; ++level) {
    // Each side halves and stops at 1. For example, 100 by 30 at level 5 gives 3 by 1.
    const int32_t w = width >> level > 0 ? width >> level : 1;
    const int32_t h = height >> level > 0 ? height >> level : 1;
    glTexImage2D(GL_TEXTURE_2D, level, GLint(storage), w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 nullptr);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLenum failure = glGetError();
  if (failure != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    if (error) *error = "the driver refused the texture";
    return 0;
  }
  textures_[texture] = TextureInfo{width, height, levels, storage};
  (void)renderTarget;
  // Stage bindings point at the unit's texture; restore them.
  RestoreStageTextures();
  return texture;
}

void Device::UploadTexture(uint32_t texture, int32_t level, const uint32_t* argb, int32_t width,
                           int32_t height, int32_t face) {
  auto it = textures_.find(texture);
  // Unknown textures, null data and out-of-range levels are ignored without a report.
  if (it == textures_.end() || !argb || level < 0 || level >= it->second.levels) return;
  const TextureInfo& info = it->second;
  const int32_t w = info.width >> level > 0 ? info.width >> level : 1;
  const int32_t h = info.height >> level > 0 ? info.height >> level : 1;
  // The size must match the level exactly. Face must be 0 for a 2D texture and 0 to 5 for a cube.
  if (width != w || height != h || face < 0 || face >= (info.cube ? 6 : 1)) return;
  const GLenum binding = info.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  const GLenum target = info.cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
  glBindTexture(binding, texture);
  // Rows of 32-bit pixels are tightly packed, so alignment 4 and row length 0 describe them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // BGRA with UNSIGNED_INT_8_8_8_8_REV reads each uint32 as 0xAARRGGBB, whatever the byte order.
  // The whole level is specified again with the stored internal format.
  glTexImage2D(target, level, GLint(info.internalFormat), w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb);
  glBindTexture(binding, 0);
  RestoreStageTextures();
}

void Device::GenerateMipLevels(uint32_t texture, int32_t fromLevel) {
  auto it = textures_.find(texture);
  // At least one level must lie above fromLevel; with 5 levels, fromLevel 3 works and 4 is
  // rejected.
  if (it == textures_.end() || fromLevel < 0 || fromLevel + 1 >= it->second.levels) return;
  const GLenum binding = it->second.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  glBindTexture(binding, texture);
  // Raising the base level makes glGenerateMipmap build the levels above fromLevel from fromLevel
  // itself. The base goes back to 0 afterwards, so sampling uses the whole chain.
  glTexParameteri(binding, GL_TEXTURE_BASE_LEVEL, fromLevel);
  glGenerateMipmap(binding);
  glTexParameteri(binding, GL_TEXTURE_BASE_LEVEL, 0);
  glBindTexture(binding, 0);
  RestoreStageTextures();
}

int32_t Device::TextureLevels(uint32_t texture) const {
  auto it = textures_.find(texture);
  return it == textures_.end() ? 0 : it->second.levels;
}

bool Device::ReadTexture(uint32_t texture, int32_t* width, int32_t* height, std::vector<uint32_t>* argb) {
  auto it = textures_.find(texture);
  // Cube textures are refused, and only level 0 is read.
  if (it == textures_.end() || it->second.cube) return false;
  *width = it->second.width;
  *height = it->second.height;
  // The product is taken in size_t so large sizes do not overflow int.
  argb->assign(size_t(*width) * size_t(*height), 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb->data());
  glBindTexture(GL_TEXTURE_2D, 0);
  RestoreStageTextures();
  return true;
}

void Device::ReleaseTexture(uint32_t texture) {
  auto it = textures_.find(texture);
  if (it == textures_.end()) return;
  textures_.erase(it);
  // Stages still using the texture are cleared before its name is deleted.
  for (int stage = 0; stage < kStages; ++stage)
    if (stageTexture_[stage] == texture) SetStageTexture(stage, 0);
  GLuint name = texture;
  glDeleteTextures(1, &name);
}

uint32_t Device::CreateBuffer(size_t bytes, bool dynamic) {
  // Returns 0 without a context, for zero bytes, or when the driver reports an error. The contents
  // start undefined.
  if (!context_ || bytes == 0) return 0;
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &buffer);
    return 0;
  }
  return buffer;
}

void Device::WriteBuffer(uint32_t buffer, size_t offset, const void* data, size_t bytes) {
  if (!context_ || !buffer || !data || bytes == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  GLint64 size = 0;
  // The buffer's size comes from the driver rather than from a record kept here.
  glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  // Written as a subtraction so offset plus bytes cannot overflow. A 64-byte buffer with offset 60
  // and 8 bytes fails, and the write is skipped.
  if (offset <= size_t(size) && bytes <= size_t(size) - offset)
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(bytes), data);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void Device::ReleaseBuffer(uint32_t buffer) {
  if (!context_ || !buffer) return;
  GLuint name = buffer;
  glDeleteBuffers(1, &name);
}

}  // namespace gl

#include "platform/gl/GlPixelProgram.h"
#include "platform/gl/GlVertexProgram.h"

namespace gl {

// Creates and compiles an ARB program and returns its id, or 0 on failure. Pending errors are
// drained first, so the check after glProgramStringARB sees only the compile result. In both paths
// the target gets back the restore program, so the program bound before stays bound.
uint32_t Device::LoadProgram(uint32_t target, uint32_t restore, const std::string& text, std::string* error) {
  GLuint id = 0;
  procs.genPrograms(1, &id);
  procs.bindProgram(target, id);
  while (glGetError() != GL_NO_ERROR) {
  }
  procs.programString(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
  if (glGetError() != GL_NO_ERROR) {
    GLint at = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &at);
    const char* why = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
    // The position is -1 if the driver gives none.
    if (error) *error = std::string("the driver refused the program at ") + std::to_string(at) + ": " + (why ? why : "");
    procs.bindProgram(target, restore);
    procs.deletePrograms(1, &id);
    return 0;
  }
  procs.bindProgram(target, restore);
  return id;
}

uint32_t Device::CreateVertexProgram(const std::string& source, std::string* error) {
  if (!context_ || !properties_.vertexPrograms) {
    if (error) *error = "vertex programs are not available";
    return 0;
  }
  std::string program;
  if (!TranslateVertexShader(source, &program, error)) return 0;
  // The current vertex program is passed as the binding to restore.
  return LoadProgram(GL_VERTEX_PROGRAM_ARB, vertexProgram_, program, error);
}

uint32_t Device::CreatePixelProgram(const std::string& source, std::string* error) {
  std::string program;
  if (!TranslatePixelShader(source, &program, error)) return 0;
  // Translation runs first, so a translation error is reported even when fragment programs are
  // unavailable.
  if (!context_ || !properties_.fragmentPrograms) {
    if (error) *error = "fragment programs are not available";
    return 0;
  }
  return LoadProgram(GL_FRAGMENT_PROGRAM_ARB, pixelProgram_, program, error);
}

void Device::DeletePixelProgram(uint32_t program) {
  if (!context_ || !program) return;
  // Clears the current selection so it does not name a deleted program.
  if (pixelProgram_ == program) pixelProgram_ = 0;
  GLuint id = program;
  procs.deletePrograms(1, &id);
}

void Device::SetPixelProgram(uint32_t program) {
  if (!context_) return;
  Touch();
  // Only the id is stored here; no program is bound in this method.
  pixelProgram_ = program;
}

void Device::DeleteVertexProgram(uint32_t program) {
  if (!context_ || !program) return;
  // Clears the current selection so it does not name a deleted program.
  if (vertexProgram_ == program) vertexProgram_ = 0;
  GLuint id = program;
  procs.deletePrograms(1, &id);
}

void Device::SetVertexProgram(uint32_t program) {
  if (!context_) return;
  Touch();
  vertexProgram_ = program;
}

void Device::SetVertexConstants(int32_t first, const float* data, int32_t count) {
  if (!context_ || !data || first < 0 || count <= 0 || first >= kVertexConstants) return;
  Touch();
  // Each constant is four floats, and the count is cut so the last index stays below
  // kVertexConstants. For example, first at kVertexConstants minus 2 with count 5 writes 2
  // constants.
  if (count > kVertexConstants - first) count = kVertexConstants - first;
  for (int32_t i = 0; i < count; ++i)
    procs.programEnvParameter4fv(GL_VERTEX_PROGRAM_ARB, GLuint(first + i), data + 4 * i);
}

}  // namespace gl
