// The device's draws: vertices laid out by flexible vertex format codes, from
// memory or from buffers, through the fixed-function pipeline.
#include <cstdint>

#include "platform/gl/GlApi.h"
#include "platform/gl/GlDevice.h"
#include "platform/gl/GlProcs.h"
#include "platform/gl/GlVertexProgram.h"

namespace gl {

namespace {

// Offsets of the parts of a vertex; -1 for the parts it lacks.
struct Layout {
  // Set for the screen-space position layout; such vertices skip lighting and the world, view and
  // projection transforms.
  bool pretransformed = false;
  int32_t normal = -1;
  int32_t diffuse = -1;
  int32_t texCoords = -1;  // set 0
  int32_t texCoordSize = 2;
};

// Walks the format bits in vertex order, adding the size of each part that is present. Example,
// 0x144: the position bits give 16 bytes and pretransformed, diffuse sits at 16, and one
// coordinate set sits at 20 with size kSizes[0] = 2. That makes 28 bytes in all, the stride
// DrawOverlay passes.
Layout LayoutOf(uint32_t format) {
  Layout l;
  int32_t offset = 0;
  switch (format & 0x00E) {
    case 0x004: offset = 16; l.pretransformed = true; break;
    case 0x006: offset = 16; break;  // position and blend weights
    case 0x008: offset = 20; break;
    case 0x00A: offset = 24; break;
    case 0x00C: offset = 28; break;
    case 0x00E: offset = 32; break;
    default: offset = 12; break;
  }
  if (format & 0x010) {
    l.normal = offset;
    offset += 12;
  }
  if (format & 0x020) offset += 4;  // point size
  if (format & 0x040) {
    l.diffuse = offset;
    offset += 4;
  }
  if (format & 0x080) offset += 4;  // specular: not added by this pipeline
  // Only the offset of set 0 is kept, and bits 16-17 give its component count.
  if ((format >> 8) & 0xF) {
    l.texCoords = offset;
    static const int32_t kSizes[4] = {2, 3, 4, 1};
    l.texCoordSize = kSizes[(format >> 16) & 0x3];
  }
  return l;
}

GLenum Mode(Primitive p) {
  switch (p) {
    case Primitive::kTriangleList: return GL_TRIANGLES;
    case Primitive::kTriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::kPointList: return GL_POINTS;
  }
  return GL_TRIANGLES;
}

// A strip of n triangles needs n + 2 vertices: 4 triangles take 6, while a list of 4 takes 12.
int32_t VerticesOf(Primitive p, int32_t primitives) {
  switch (p) {
    case Primitive::kTriangleList: return primitives * 3;
    case Primitive::kTriangleStrip: return primitives + 2;
    case Primitive::kPointList: return primitives;
  }
  return 0;
}

}  // namespace

void Device::BindVertexArrays(const VertexSource& source) {
  const Layout l = LayoutOf(source.format);
  glBindBuffer(GL_ARRAY_BUFFER, source.buffer);
  // With a buffer bound, the pointer arguments are byte offsets into it; without one, they address
  // the caller's memory.
  const uint8_t* base = source.buffer ? reinterpret_cast<const uint8_t*>(source.offset)
                                      : static_cast<const uint8_t*>(source.data) + source.offset;
  const GLsizei stride = source.stride;
  glEnableClientState(GL_VERTEX_ARRAY);
  // Pre-transformed vertices draw with their x, y and z; their reciprocal w
  // only corrects perspective, which screen quads do not have.
  glVertexPointer(3, GL_FLOAT, stride, base);
  if (l.normal >= 0) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, base + l.normal);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    // Parts the layout lacks get fixed current values, here a zero normal.
    glNormal3f(0.0f, 0.0f, 0.0f);
  }
  if (l.diffuse >= 0) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + l.diffuse);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    // Opaque white, so the vertex colour leaves textures and blending unchanged.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  // Every stage reads the vertex's first coordinate set.
  for (int stage = 0; stage < kStages; ++stage) {
    glClientActiveTexture(GLenum(GL_TEXTURE0 + stage));
    if (l.texCoords >= 0) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(l.texCoordSize, GL_FLOAT, stride, base + l.texCoords);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  // Texture coordinate pointers are set per client unit; unit 0 is left active.
  glClientActiveTexture(GL_TEXTURE0);
}

void Device::UnbindVertexArrays() {
  // Leaves no buffer bound, so a later pointer call is not read as a buffer offset.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Device::Draw(Primitive primitive, const VertexSource& vertices, int32_t vertexCount,
                  int32_t primitiveCount, const IndexSource* indices, int32_t baseVertex) {
  // Draws nothing without a context, while lost or awaiting a reset, for empty counts, or without
  // vertex data.
  if (!context_ || lost_ || needsReset_ || primitiveCount <= 0 || vertexCount <= 0 ||
      vertices.stride <= 0 || (!vertices.buffer && !vertices.data))
    return;
  const Layout l = LayoutOf(vertices.format);
  // Screen vertices are neither lit nor transformed.
  const bool lit = glIsEnabled(GL_LIGHTING);
  if (l.pretransformed && lit) glDisable(GL_LIGHTING);
  LoadTransforms(l.pretransformed);
  const bool program = vertexProgram_ != 0 && !l.pretransformed;
  if (program) {
    // The program's position is placed as the fixed-function transforms
    // place theirs: pixel centres on whole coordinates, the target's rows.
    const float up = RowsUpwards() ? 1.0f : -1.0f;
    const float scale[4] = {1.0f, up, 1.0f, 1.0f};
    float offset[4] = {0, 0, 0, 0};
    if (viewport_[2] > 0 && viewport_[3] > 0) {
      offset[0] = 1.0f / float(viewport_[2]);
      offset[1] = -up / float(viewport_[3]);
    }
    // The two environment parameters carry the same half-pixel shift and mirroring that
    // LoadTransforms puts into the projection matrix.
    procs.programEnvParameter4fv(GL_VERTEX_PROGRAM_ARB, kPositionScale, scale);
    procs.programEnvParameter4fv(GL_VERTEX_PROGRAM_ARB, kPositionOffset, offset);
    procs.bindProgram(GL_VERTEX_PROGRAM_ARB, vertexProgram_);
    glEnable(GL_VERTEX_PROGRAM_ARB);
  }
  if (pixelProgram_ != 0) {
    procs.bindProgram(GL_FRAGMENT_PROGRAM_ARB, pixelProgram_);
    glEnable(GL_FRAGMENT_PROGRAM_ARB);
  }
  BindVertexArrays(vertices);
  const GLsizei count = VerticesOf(primitive, primitiveCount);
  if (!indices) {
    // A non-indexed draw that needs more vertices than were given draws nothing.
    if (count <= vertexCount) glDrawArrays(Mode(primitive), 0, count);
  } else if (indices->buffer) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
    // Indices are 16-bit, so the first index becomes a byte offset of first × 2; baseVertex is
    // added to each index.
    glDrawElementsBaseVertex(Mode(primitive), count, GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(indices->first) * 2), baseVertex);
  } else if (indices->data) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElementsBaseVertex(Mode(primitive), count, GL_UNSIGNED_SHORT, indices->data + indices->first,
                             baseVertex);
  }
  UnbindVertexArrays();
  if (pixelProgram_ != 0) glDisable(GL_FRAGMENT_PROGRAM_ARB);
  if (program) glDisable(GL_VERTEX_PROGRAM_ARB);
  // Lighting is re-enabled only if this draw turned it off.
  if (l.pretransformed && lit) glEnable(GL_LIGHTING);
  // LoadTransforms(true) set a full-target viewport; this puts the cached one back.
  if (l.pretransformed) ApplyViewport();
}

void Device::DrawOverlay(uint32_t texture, const void* vertices, int32_t vertexCount) {
  if (!context_ || lost_ || needsReset_ || !vertices || vertexCount < 3 || !texture) return;
  // The pushed groups undo the state changes below on glPopAttrib. The texture matrix, the sampler
  // binding and the viewport are not among them and are restored separately.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_POLYGON_BIT |
               GL_CURRENT_BIT);
  GLint sampler = 0;
  glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
  // A bound sampler object would override the filter and wrap parameters set below, so it is saved
  // and unbound.
  glBindSampler(0, 0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_FRAGMENT_PROGRAM_ARB);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Walking the stages downwards leaves unit 0 active for the overlay texture.
  for (int stage = kStages - 1; stage >= 0; --stage) {
    glActiveTexture(GLenum(GL_TEXTURE0 + stage));
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_CUBE_MAP);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);

  LoadTransforms(true);
  VertexSource source;
  source.format = 0x144;
  source.stride = 28;
  source.data = vertices;
  BindVertexArrays(source);
  // A count not divisible by three loses its trailing vertices: 8 draws 6.
  glDrawArrays(GL_TRIANGLES, 0, vertexCount - vertexCount % 3);
  UnbindVertexArrays();

  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glBindSampler(0, GLuint(sampler));
  glPopAttrib();
  ApplyViewport();
}

void Device::ProcessVertices(const VertexSource& vertices, int32_t vertexCount) {
  if (!context_ || vertexCount <= 0) return;
  LoadTransforms(false);
  // Vertices go through the transforms and any active program but produce no pixels.
  glEnable(GL_RASTERIZER_DISCARD);
  BindVertexArrays(vertices);
  glDrawArrays(GL_POINTS, 0, vertexCount);
  UnbindVertexArrays();
  glDisable(GL_RASTERIZER_DISCARD);
}

}  // namespace gl
