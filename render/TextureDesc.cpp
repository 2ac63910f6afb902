/*
 * Clamps the name count to 0..kTextureLayerCount and the mip skip to the three bits its field
 * holds.
 */
#include "render/TextureDesc.h"

void TextureDesc::SetNames(const char* const* list, int count) {
  if (count < 0) count = 0;
  if (count > kTextureLayerCount) count = kTextureLayerCount;
  // Slots past count are cleared so names from an earlier call do not linger.
  for (int i = 0; i < kTextureLayerCount; ++i) names[i] = i < count ? list[i] : nullptr;
  layerCount = count;
  nameList = count > 0 ? names : nullptr;
}

void TextureDesc::SetMipSkip(int skip) {
  if (skip < 0) skip = 0;
  // 7 is the largest value bits 16-18 can hold.
  if (skip > 7) skip = 7;
  flags = (flags & ~TEXFLAG_MIP_SKIP_MASK) | (static_cast<uint32_t>(skip) << TEXFLAG_MIP_SKIP_SHIFT);
}
