#include "race/ParticleEmitter.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

#include "core/BlockMemory.h"
#include "core/Log.h"
#include "platform/CrtRandom.h"
#include "render/MultiApiGraphic.h"
#include "render/VertexFormat.h"

namespace {

// Past this many whole intervals the accumulator is reduced in one step
// instead of one subtraction at a time (a very long frame would otherwise
// loop for ever once the float can no longer take the interval away).
constexpr float kMaxStepwiseIntervals = 4096.0f;

// Stage flags of the particle material: the texture modulated by the
// diffuse colour, for colour and alpha alike.
constexpr uint32_t kTextureTimesDiffuse = STAGEOP_MODULATE | STAGEARG_DIFFUSE | STAGEARG_TEXTURE;
constexpr uint32_t kParticleAlphaRef = 5;

}  // namespace

ParticleEmitter::ParticleEmitter(MemoryBlock* block)
    : block_(block), random_(&platform::VisualRandom()), mesh_(block) {
  random_->Seed(static_cast<uint32_t>(std::time(nullptr)));
}

ParticleEmitter::~ParticleEmitter() {
  // The device texture goes back to the renderer's table: without this every
  // race would leave a slot taken for each of its emitters. The mesh and
  // its shader are drawn from memory and hold nothing on the device.
  if (renderer_) {
    // The renderer keeps pointers to the last light selection and material
    // it was given and reads the selection at the next light change: it must
    // not keep this emitter's once they are freed.
    if (renderer_->CurrentLights() == &lights_) renderer_->Command(GC_SetLights, nullptr);
    if (renderer_->CurrentMaterial() == &material_) renderer_->Command(GC_SetMaterial, nullptr);
    if (texture_.slot != -1) renderer_->Command(GC_ReleaseTexture, &texture_);
    renderer_->Command(GC_ReleaseIndexedMesh, &mesh_);
    renderer_->Command(GC_DeleteVertexShader, &shader_);
  }
  FreeArrays();
}

void ParticleEmitter::FreeArrays() {
  FreeFrom(block_, particles_);
  particles_ = nullptr;
  FreeFrom(block_, textureName_);
  textureName_ = nullptr;
  // The mesh frees its own vertex and index arrays when it goes.
  capacity_ = 0;
  liveCount_ = 0;
}

float ParticleEmitter::SaneDt(float dt) { return std::isfinite(dt) ? dt : 0.0f; }

float ParticleEmitter::Draw() const { return static_cast<float>(random_->Next()); }

void ParticleEmitter::SetUp(const char* textureFile, MultiApiGraphic* renderer, uint32_t capacity) {
  renderer_ = renderer;
  if (capacity > kMaxCapacity) {
    Log("Particle emitter: capacity %u is more than %u quads of 16-bit indices, %u kept\n", capacity,
        kMaxCapacity, kMaxCapacity);
    capacity = kMaxCapacity;
  }

  // 1. The pool and the quad arrays.
  particles_ = static_cast<Particle*>(AllocFrom(block_, sizeof(Particle) * capacity));
  const bool arrays = particles_ && mesh_.AllocateVertices(static_cast<int32_t>(4 * capacity),
                                                          static_cast<int32_t>(sizeof(ParticleVertex))) &&
                      mesh_.AllocateIndices(static_cast<int32_t>(2 * capacity));
  if (!arrays) {
    Log("Particle emitter: no memory for %u particles of \"%s\"\n", capacity, textureFile ? textureFile : "");
    FreeFrom(block_, particles_);
    particles_ = nullptr;
    capacity = 0;
    mesh_.SetFaceCount(0);
  }
  capacity_ = capacity;
  for (uint32_t i = 0; i < capacity_; ++i) new (&particles_[i]) Particle();

  // 2. Material: one stage, the texture modulated by the diffuse colour,
  // alpha blended and alpha tested, depth tested but not written.
  material_.SetDefaults();
  material_.stageCount = 1;
  material_.stages[0].colourFlags = kTextureTimesDiffuse;
  material_.stages[0].alphaFlags = kTextureTimesDiffuse;
  material_.stages[0].samplerFlags = SAMPLER_FILTER;
  material_.stages[0].texture = &texture_.slot;
  material_.blendMode = BLEND_ALPHA;
  material_.depth.mode = ZMODE_TEST_ONLY;
  material_.flags = MATFLAG_ALPHA_TEST;
  material_.alphaRef = kParticleAlphaRef;

  // 3. Texture: 16-bit ARGB, one layer named by the file; the name is kept
  // in the emitter's own block, since the record only points at it.
  texture_.Init();
  texture_.format = TEXFMT_ARGB4444;
  texture_.flags = 0;
  if (textureFile) {
    const size_t length = std::strlen(textureFile) + 1;
    textureName_ = static_cast<char*>(AllocFrom(block_, length));
    if (textureName_) {
      std::memcpy(textureName_, textureFile, length);
      const char* names[1] = {textureName_};
      texture_.SetNames(names, 1);
    }
  }
  if (renderer_) renderer_->Command(GC_LoadTexture, &texture_);

  // 4. The vertex shader (fixed function, 3D position, colour, one pair)
  // and the mesh over the quad arrays, drawn from memory since its
  // vertices change every frame.
  shader_.Init();
  shader_.vertexFormat = renderer_ ? renderer_->GetVertexFormat(false, false, true, false, 1)
                                   : BuildVertexFormat(false, false, true, false, 1);
  mesh_.vertexShader = &shader_;
  mesh_.bufferFlags = 0;
  if (renderer_) {
    renderer_->Command(GC_CreateVertexShader, &shader_);
    renderer_->Command(GC_UploadIndexedMesh, &mesh_);
  }

  // 5. The draw chain.
  lightSet_ = LightSet();
  lights_.Clear();
  lights_.set = &lightSet_;
  cullMode_ = CULL_NONE;
  chain_[0] = GraphicCommand{GC_SetCullMode, &cullMode_, &chain_[1]};
  chain_[1] = GraphicCommand{GC_SetLights, &lights_, &chain_[2]};
  chain_[2] = GraphicCommand{GC_LoadWorldMatrix, &world_, &chain_[3]};
  chain_[3] = GraphicCommand{GC_SetMaterial, &material_, &chain_[4]};
  chain_[4] = GraphicCommand{GC_DrawIndexedList, &mesh_, nullptr};

  Reset();
}

void ParticleEmitter::Reset() {
  for (uint32_t i = 0; i < capacity_; ++i) {
    particles_[i].alive = 0;
    ParticleVertex* v = QuadVertices(i);
    for (int corner = 0; corner < 4; ++corner) {
      v[corner].colour = 0xFFFFFFFFu;
      v[corner].u = (corner & 2) ? 1.0f : 0.0f;
      v[corner].v = (corner & 1) ? 1.0f : 0.0f;
    }
    uint16_t* index = mesh_.indices + 6 * static_cast<size_t>(i);
    const auto first = static_cast<uint16_t>(4 * i);
    index[0] = first;
    index[1] = static_cast<uint16_t>(first + 1);
    index[2] = static_cast<uint16_t>(first + 2);
    index[3] = static_cast<uint16_t>(first + 2);
    index[4] = static_cast<uint16_t>(first + 1);
    index[5] = static_cast<uint16_t>(first + 3);
  }
  liveCount_ = 0;
  // Nothing is drawn until particles live.
  mesh_.SetFaceCount(0);
}

void ParticleEmitter::Emit(float dt, bool canBirth) {
  accumulator_ += dt;
  const float interval = period_ / rate_;
  // A rate of 0 (or a negative or undefined interval) gives no births; a
  // negative interval would otherwise never leave the loop.
  if (!(interval > 0.0f) || !std::isfinite(interval)) return;
  while (accumulator_ > interval) {
    Particle* dead = nullptr;
    if (canBirth) {
      for (uint32_t i = 0; i < capacity_ && !dead; ++i)
        if (!particles_[i].alive) dead = &particles_[i];
    }
    if (!dead) {
      // No birth is possible before the next update: the rest of the whole
      // intervals pass without one.
      if (accumulator_ / interval <= kMaxStepwiseIntervals) {
        while (accumulator_ > interval) accumulator_ -= interval;
      } else {
        accumulator_ = std::fmod(accumulator_, interval);
        if (accumulator_ <= 0.0f) accumulator_ = interval;
      }
      return;
    }
    InitParticle(*dead);
    accumulator_ -= interval;
  }
}

uint32_t ParticleEmitter::StepParticles(float dt) {
  uint32_t live = 0;
  for (uint32_t i = 0; i < capacity_; ++i) {
    Particle& particle = particles_[i];
    if (!particle.alive) continue;
    particle.life -= dt;
    if (particle.life > 0.0f) {
      MoveParticle(particle, dt);
      BuildQuad(i, live);
      ++live;
    } else {
      particle.alive = 0;
    }
  }
  liveCount_ = live;
  mesh_.SetFaceCount(static_cast<int32_t>(2 * live));
  return live;
}
