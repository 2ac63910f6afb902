// The device-independent state of the renderer: cached single states, light
// switching, mesh upload and draw decisions, the cursor quad, the index lock
// of meshes drawn from memory, and the loading of texture pictures.
#include <algorithm>
#include <cstring>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "render/MultiApiGraphic.h"

// Returns every cached device state to its start value without calling the device, so the next
// Set...Cached call with a different value reaches the device. The vertex shader gets
// kVertexFormat3D as both handle and format, all light flags go off, and clearing
// lastDefinedLightId_ makes DefineLights send the next set it sees.
void MultiApiGraphic::ResetStateCaches() {
  appliedMaterial_.Init();
  fog_.Init();
  vertexShader_.Init();
  vertexShader_.handle = kVertexFormat3D;
  vertexShader_.vertexFormat = kVertexFormat3D;
  pixelShader_ = PixelShaderDesc();
  fillMode_ = 1;
  zBias_ = 0;
  clipping_ = true;
  fogOn_ = false;
  lightingOn_ = false;
  for (bool& on : lightOn_) on = false;
  lastDefinedLightId_ = 0;
}

// Each Set...Cached method compares with its cached copy, stores the new value and then calls the
// Device hook. Here any mode is cached but only 1, 2 and 4 are forwarded. So after mode 3, a
// repeated 3 is skipped, the device keeps its earlier mode, and a later 1 is sent.
void MultiApiGraphic::SetFillModeCached(int32_t mode) {
  if (mode == fillMode_) return;
  fillMode_ = mode;
  if (mode == 1 || mode == 2 || mode == 4) DeviceSetFillMode(mode);
}

// Cached in the applied material; only the three CULL_ constants reach the device, any other value
// is just stored.
void MultiApiGraphic::SetCullModeCached(int32_t mode) {
  if (mode == appliedMaterial_.cullMode) return;
  appliedMaterial_.cullMode = mode;
  if (mode == CULL_CCW || mode == CULL_CW || mode == CULL_NONE) DeviceSetCullMode(mode);
}

void MultiApiGraphic::SetZBiasCached(int32_t bias) {
  if (bias == zBias_) return;
  zBias_ = bias;
  DeviceSetZBias(bias);
}

// Only the low byte counts, and the cached value is masked too: after 0x80, a call with 0x180
// becomes 0x80 and is skipped.
void MultiApiGraphic::SetAlphaRefCached(uint32_t ref) {
  ref &= 0xFF;
  if (ref == (appliedMaterial_.alphaRef & 0xFF)) return;
  appliedMaterial_.alphaRef = ref;
  DeviceSetAlphaRef(static_cast<uint8_t>(ref));
}

void MultiApiGraphic::SetTextureFactorCached(uint32_t colour) {
  if (colour == appliedMaterial_.textureFactor) return;
  appliedMaterial_.textureFactor = colour;
  DeviceSetTextureFactor(colour);
}

// The mode is cached even when IsValidBlendMode rejects it, so repeating a rejected mode sends
// nothing.
void MultiApiGraphic::SetBlendModeCached(int32_t mode) {
  if (mode == appliedMaterial_.blendMode) return;
  appliedMaterial_.blendMode = mode;
  if (IsValidBlendMode(mode)) DeviceSetBlendMode(mode);
}

void MultiApiGraphic::SetClippingCached(bool on) {
  if (on == clipping_) return;
  clipping_ = on;
  DeviceSetClipping(on);
}

void MultiApiGraphic::SetFogEnabledCached(bool on) {
  if (on == fogOn_) return;
  fogOn_ = on;
  DeviceSetFogEnabled(on);
}

// SetLights calls this with whether any light flag is on, so lighting is switched only when that
// answer changes.
void MultiApiGraphic::SetLightingCached(bool on) {
  if (on == lightingOn_) return;
  lightingOn_ = on;
  DeviceSetLighting(on);
}

// Sends a light set to the device once per id. A set with id 0 first takes the next counter value
// (counter at 4 gives id 5), and the same set twice in a row is skipped because its id matches
// lastDefinedLightId_.
void MultiApiGraphic::DefineLights(LightSelection* selection) {
  if (!selection || !selection->set) return;
  LightSet& set = *selection->set;
  if (set.id == 0) set.id = ++lightIdCounter_;
  if (set.id == lastDefinedLightId_) return;
  for (int i = 0; i < set.UsedCount(); ++i) {
    Light& light = set.lights[i];
    // The set is changed in place before sending: spot lights become point lights, and a
    // directional light with a zero direction gets (0, 1, 0).
    if (light.type == LIGHT_SPOT) light.type = LIGHT_POINT;
    if (light.type == LIGHT_DIRECTIONAL && light.direction[0] == 0.0f &&
        light.direction[1] == 0.0f && light.direction[2] == 0.0f)
      light.direction[1] = 1.0f;
  }
  DeviceDefineLights(set);
  lastDefinedLightId_ = set.id;
}

// A null selection turns lighting off and forgets the current selection, leaving the per-light
// flags as they are.
void MultiApiGraphic::SetLights(LightSelection* selection) {
  if (!selection) {
    SetLightingCached(false);
    currentLights_ = nullptr;
    return;
  }
  DefineLights(selection);
  const int newCount = selection->set ? selection->set->UsedCount() : 0;
  const int oldCount = currentLights_ && currentLights_->set ? currentLights_->set->UsedCount() : 0;
  // A slot the new set uses is sent when the old set did not use it or its flag changed. A slot
  // only the old set used is switched off. Example: old set of 3 lights all on, new set of 1 with
  // on[0] = 1: slot 0 is unchanged and not sent, slots 1 and 2 are switched off.
  for (int i = 0; i < kMaxLights; ++i) {
    const bool on = selection->on[i] != 0;
    if (i < newCount && (i >= oldCount || on != lightOn_[i])) {
      lightOn_[i] = on;
      DeviceEnableLight(i, on);
    } else if (i >= newCount && i < oldCount && lightOn_[i]) {
      lightOn_[i] = false;
      DeviceEnableLight(i, false);
    }
  }
  bool any = false;
  for (int i = 0; i < kMaxLights; ++i) any = any || lightOn_[i];
  SetLightingCached(any);
  currentLights_ = selection;
}

// The stride follows the shader's vertex format. A mesh without MESHFLAG_DEVICE_BUFFER gets slot
// -1, and Draw then reads its memory arrays; otherwise the device hook creates the buffer and sets
// the slot.
void MultiApiGraphic::UploadMesh(MeshBuffer* mesh, bool indexed) {
  if (!mesh) return;
  if (mesh->vertexShader) mesh->stride = GetVertexSize(mesh->vertexShader->vertexFormat);
  if (!(mesh->bufferFlags & MESHFLAG_DEVICE_BUFFER)) {
    mesh->slot = -1;  // drawn from memory
    return;
  }
  DeviceUploadMesh(*mesh, indexed);
}

void MultiApiGraphic::ReleaseMesh(MeshBuffer* mesh, bool indexed) {
  // Nothing to release for a memory mesh, or for an indexed release without indices; afterwards
  // slot -1 makes a second call do nothing.
  if (!mesh || (indexed && !mesh->indices) || mesh->slot == -1) return;
  DeviceReleaseMesh(*mesh, indexed);
  mesh->slot = -1;
}

void MultiApiGraphic::Draw(MeshBuffer* mesh, bool strip, bool indexed, bool mayQueue) {
  if (!mesh) return;
  // With sorting on, a transparent mesh goes to queue_ when Append accepts it, before the
  // emptiness checks; a refused append falls through to drawing now.
  if (mayQueue && sortingOn_ && (mesh->bufferFlags & MESHFLAG_TRANSPARENT) && queue_.Append(*mesh))
    return;
  if (mesh->faceCount <= 0 || mesh->vertexCount <= 0) return;
  // A mesh drawn from memory needs its arrays.
  if (mesh->slot == -1 && (!mesh->vertices || (indexed && !mesh->indices))) return;
  if (mesh->vertexShader) mesh->stride = GetVertexSize(mesh->vertexShader->vertexFormat);
  DeviceDrawMesh(*mesh, strip, indexed);
}

void MultiApiGraphic::BuildCursorQuad(float size) {
  if (!cursorMesh_.vertices) return;
  auto* v = reinterpret_cast<ScreenVertex*>(cursorMesh_.vertices);
  const float lo = -0.5f;
  const float hi = size - 0.5f;
  // Corners 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right: the
  // faces (0, 2, 1) and (2, 3, 1) then run clockwise on the screen, the
  // front faces that the default culling keeps.
  for (int i = 0; i < 4; ++i) {
    // Bit 1 of the index picks the right edge and bit 0 the bottom, so index 2 is top-right and 3
    // is bottom-right.
    const bool right = (i & 2) != 0;
    const bool bottom = (i & 1) != 0;
    v[i] = ScreenVertex{(right ? hi : lo) + cursorX_, (bottom ? hi : lo) + cursorY_, 0.01f, 1.0f,
                        0xFFFFFFFFu, right ? 1.0f : 0.0f, bottom ? 1.0f : 0.0f};
  }
}

void MultiApiGraphic::SetCursorSize(int32_t width) {
  // Example: width 800 gives a 32-pixel quad.
  BuildCursorQuad(static_cast<float>(width) * 0.04f);
}

// Shifts the built quad by the change in position rather than rebuilding it, so its size stays; an
// unchanged position returns at once.
void MultiApiGraphic::MoveCursor(const CursorDesc* cursor) {
  if (!cursor || !cursorMesh_.vertices) return;
  const float x = static_cast<float>(cursor->x);
  const float y = static_cast<float>(cursor->y);
  const float dx = x - cursorX_;
  const float dy = y - cursorY_;
  if (dx == 0.0f && dy == 0.0f) return;
  auto* v = reinterpret_cast<ScreenVertex*>(cursorMesh_.vertices);
  for (int i = 0; i < 4; ++i) {
    v[i].x += dx;
    v[i].y += dy;
  }
  cursorX_ = x;
  cursorY_ = y;
}

// Returns one shared array of at least `indices` entries, grown in block_ but never shrunk.
// Example: 300 faces need 900 entries, and a later 100-face mesh reuses them. When growth fails it
// returns null and scratch_ and scratchSize_ keep their old values.
uint16_t* MultiApiGraphic::Scratch(size_t indices) {
  if (indices > scratchSize_) {
    auto* grown = static_cast<uint16_t*>(ReallocFrom(&block_, scratch_, indices * sizeof(uint16_t)));
    if (!grown) {
      Log("Renderer: no memory to rewrite %zu indices\n", indices);
      return nullptr;
    }
    scratch_ = grown;
    scratchSize_ = indices;
  }
  return scratch_;
}

void MultiApiGraphic::LockIndices(MeshBuffer& mesh) {
  if (mesh.faceCount <= 0) return;
  // A scratch array of their own, so that the staging pixels of the last
  // texture load stay as they are.
  mesh.indexWrite = Scratch(size_t(mesh.faceCount) * 3);
}

void MultiApiGraphic::UnlockIndices(MeshBuffer& mesh) {
  if (!mesh.indexWrite) return;
  // Copies back only if indexWrite is still the current scratch array, since growing it for
  // another mesh moves it. The count is clamped to scratchSize_, and each face then takes its
  // position as faceNumber, cut to 16 bits.
  if (mesh.indexWrite == scratch_ && mesh.indices && mesh.faceCount > 0) {
    const size_t count = std::min(size_t(mesh.faceCount) * 3, scratchSize_);
    std::memcpy(mesh.indices, scratch_, count * sizeof(uint16_t));
    if (mesh.faces)
      for (int32_t i = 0; i < mesh.faceCount; ++i)
        if (mesh.faces[i]) mesh.faces[i]->faceNumber = static_cast<uint16_t>(i);
  }
  mesh.indexWrite = nullptr;
}

// Allocates and zeroes each missing staging buffer of kStagingPixels, leaving existing ones alone,
// so repeated calls cost nothing. On failure earlier buffers stay allocated.
bool MultiApiGraphic::AllocateStaging() {
  for (uint32_t*& buffer : staging_) {
    if (buffer) continue;
    buffer = static_cast<uint32_t*>(AllocFrom(&block_, kStagingPixels * sizeof(uint32_t)));
    if (!buffer) {
      Log("Renderer: no memory for the texture staging pixels\n");
      return false;
    }
    std::memset(buffer, 0, kStagingPixels * sizeof(uint32_t));
  }
  return true;
}

// Builds the texture in staging_[0], with staging_[1] holding each later layer before it is
// blended over. texture.pixels then points at staging_[0], so the pixels hold only until the next
// load writes that buffer.
bool MultiApiGraphic::LoadTexturePictures(TextureDesc& texture) {
  if (!texture.nameList || !AllocateStaging()) return false;
  const auto colourize = [&](int i) {
    PictureInfo info;
    info.hue = texture.colourize[i][0];
    info.saturation = texture.colourize[i][1];
    info.lightnessOffset = texture.colourize[i][2];
    return info;
  };
  // The first name that loads is the picture the others are laid over; a
  // layer that cannot be read (the picture log says which) is left out and
  // the others still make the texture. When the first one is missing and
  // the fallback picture stood in for it, the next layer that loads gives
  // the size, laid over the fallback's colour.
  PictureInfo first;
  bool underFallback = false;
  uint32_t fallbackColour = 0;
  int base = 0;
  for (; base < kTextureLayerCount; ++base) {
    const char* name = base == 0 ? texture.nameList[0] : texture.names[base];
    if (base > 0 && (!name || !*name)) break;
    first = colourize(base);
    // The mip skip goes in as the wanted level, and Load may lower it.
    int32_t level = texture.MipSkip();
    if (!picture_.Load(name, 0, staging_[0], kStagingPixels, &first, &level)) continue;
    // Example: layer 0 fails over to the fallback and layer 1 is named, so the fallback's first
    // pixel, made opaque, is kept and layer 1 is tried as the base. A fallback on the last named
    // layer breaks out and becomes the texture as it is.
    if (first.fallback && base + 1 < kTextureLayerCount && texture.names[base + 1] && *texture.names[base + 1]) {
      if (!underFallback) fallbackColour = staging_[0][0] | 0xFF000000u;
      underFallback = true;
      continue;
    }
    if (level == 0 && texture.MipSkip() > 0) texture.SetMipSkip(0);  // a pre-made level was used
    break;
  }
  // Fails when no layer loaded, or when the loop stopped at an empty name.
  if (base == kTextureLayerCount || (base > 0 && (!texture.names[base] || !*texture.names[base]))) return false;
  // Copies the base to staging_[1], fills staging_[0] with the fallback colour, and blends the
  // base over it.
  if (underFallback && !first.fallback) {
    const size_t pixels = size_t(first.width) * size_t(first.height);
    std::memcpy(staging_[1], staging_[0], pixels * sizeof(uint32_t));
    std::fill(staging_[0], staging_[0] + pixels, fallbackColour);
    TgaPicture::BlendOver(staging_[1], staging_[0], pixels);
  }

  // Each layer is blended over at most the base's pixel count, fewer when the layer is smaller.
  const size_t count = size_t(first.width) * size_t(first.height);
  for (int i = base + 1; i < kTextureLayerCount; ++i) {
    const char* name = texture.names[i];
    if (!name || !*name) break;
    PictureInfo layer = colourize(i);
    // The fallback picture stands in for a whole texture, never for one
    // layer laid over the others.
    if (picture_.Load(name, 0, staging_[1], kStagingPixels, &layer, nullptr) && !layer.fallback)
      TgaPicture::BlendOver(staging_[1], staging_[0],
                            std::min(count, size_t(layer.width) * size_t(layer.height)));
  }
  // The file size is stored, not the loaded size. The mip count is the larger exponent plus one:
  // exponents 8 and 7 give 9 levels.
  texture.pictureWidth = first.fileWidth;
  texture.pictureHeight = first.fileHeight;
  texture.mipCount = std::max(first.widthExponent, first.heightExponent) + 1;
  if (texture.layerCount > 1 && !(texture.flags & TEXFLAG_CUBE))
    texture.flags |= TEXFLAG_MIPS_FROM_NAMES;
  texture.pixels = staging_[0];
  return true;
}
