/*
 * Builds and measures vertex format codes: BuildVertexFormat sets the position, colour and
 * set-count bits, and VertexFormatSize adds up the bytes those bits stand for.
 */
#include "render/VertexFormat.h"

uint32_t BuildVertexFormat(bool transformed, bool normals, bool colour, bool specular,
                           int texCoordSets) {
  uint32_t format = transformed ? VF_XYZRHW : normals ? (VF_XYZ | VF_NORMAL) : VF_XYZ;
  if (colour) format |= VF_DIFFUSE;
  if (specular) format |= VF_SPECULAR;
  if (texCoordSets < 0) texCoordSets = 0;
  if (texCoordSets > 8) texCoordSets = 8;
  // The set count goes in bits 8-11; normals, diffuse and two sets give 0x012 | 0x040 + 0x200 =
  // 0x252.
  return format + static_cast<uint32_t>(texCoordSets) * 0x100u;
}

int32_t VertexFormatSize(uint32_t format) {
  // Position 12 bytes, pre-transformed 16, with one to five blend weights
  // 16 to 32.
  static const int32_t kPositionSize[8] = {0, 12, 16, 16, 20, 24, 28, 32};
  // The position bits shifted down index the table: VF_XYZ gives 1 (12 bytes) and VF_XYZRHW gives
  // 2 (16); kVertexFormat3D, 0x142, totals 12 + 4 + 8 = 24.
  int32_t size = kPositionSize[(format & VF_POSITION_MASK) >> 1];
  if (format & VF_NORMAL) size += 12;
  if (format & VF_PSIZE) size += 4;
  if (format & VF_DIFFUSE) size += 4;
  if (format & VF_SPECULAR) size += 4;
  const int sets = static_cast<int>((format & VF_TEXCOUNT_MASK) >> VF_TEXCOUNT_SHIFT);
  for (int i = 0; i < sets && i < 8; ++i) {
    // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static const int32_t kSetSize[4] = {8, 12, 16, 4};
    size += kSetSize[(format >> (16 + 2 * i)) & 3];
  }
  return size;
}
