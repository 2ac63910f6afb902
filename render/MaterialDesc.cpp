/*
 * Checks a blend mode against the eight known values, and puts a material back to its start
 * values, either clearing or keeping its owner word.
 */
#include "render/MaterialDesc.h"

bool IsValidBlendMode(int32_t mode) {
  switch (mode) {
    case BLEND_MODULATE:
    case BLEND_ADD:
    case BLEND_OPAQUE:
    case BLEND_ALPHA:
    case BLEND_ALPHA_ADD:
    case BLEND_MODULATE2X:
    case BLEND_INVERSE:
    case BLEND_INVERSE_ADD:
      return true;
    default:
      return false;
  }
}

void MaterialDesc::Init() {
  owner = nullptr;
  SetDefaults();
}

void MaterialDesc::SetDefaults() {
  void* keep = owner;
  *this = MaterialDesc();
  owner = keep;
}
