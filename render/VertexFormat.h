#pragma once
// Flexible vertex format codes, the vertex layout words of meshes: a position
// kind, optional normal, point size, diffuse and specular colours, and a
// count of texture-coordinate sets whose sizes can be given per set.
#include <cstdint>

constexpr uint32_t VF_POSITION_MASK = 0x00E;
constexpr uint32_t VF_XYZ = 0x002;
constexpr uint32_t VF_XYZRHW = 0x004;  // pre-transformed
constexpr uint32_t VF_NORMAL = 0x010;
constexpr uint32_t VF_PSIZE = 0x020;
constexpr uint32_t VF_DIFFUSE = 0x040;
constexpr uint32_t VF_SPECULAR = 0x080;
constexpr uint32_t VF_TEXCOUNT_MASK = 0xF00;
constexpr int VF_TEXCOUNT_SHIFT = 8;

// The two standing formats: 3D meshes (position, diffuse, one coordinate
// pair; 24 bytes) and screen quads (pre-transformed position, diffuse, one
// pair; 28 bytes).
constexpr uint32_t kVertexFormat3D = 0x142;
constexpr uint32_t kVertexFormatScreen = 0x144;

// 0x004 when transformed, else 0x012 with normals, else 0x002; plus diffuse,
// specular and the number of coordinate sets.
uint32_t BuildVertexFormat(bool transformed, bool normals, bool colour, bool specular,
                           int texCoordSets);
// Bytes per vertex of a format code.
int32_t VertexFormatSize(uint32_t format);

// The vertex of screen quads.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "screen vertices are 28 bytes");
