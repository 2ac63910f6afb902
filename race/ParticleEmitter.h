#pragma once
// The base of the race's particle effects (rain, the dust behind the horses):
// a fixed pool of particles, each drawn as one textured quad, all the quads
// of an emitter drawn by one indexed draw command. The emitter owns the pool,
// the vertex and index arrays, the texture, the material and the draw chain;
// a subclass says how a particle is born, moves and is shaped.
//
// Particles are born at a steady rate (one every period / rate seconds) into
// the first dead slot of the pool; a full pool skips births. Nothing is
// allocated after construction. Randomness comes from the generator of visual
// effects, never from the game's own, so particles cannot change a race.
#include <cstdint>

#include "core/Matrix4.h"
#include "core/Vector3.h"
#include "render/GraphicCommand.h"
#include "render/LightSet.h"
#include "render/MaterialDesc.h"
#include "render/MeshBuffer.h"
#include "render/RenderRecords.h"
#include "render/TextureDesc.h"

class MemoryBlock;
class MultiApiGraphic;
struct Projection;
namespace platform {
class CrtRandom;
}

struct Particle {
  Vector3 position;
  Vector3 velocity;
  float life = 0.0f;  // seconds left
  float size = 0.0f;
  int32_t alive = 0;
  float tilt = 0.0f;
};

// One corner of a particle quad: vertex format 0x142 (position, diffuse
// colour, one texture pair).
struct ParticleVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(ParticleVertex) == 24, "particle vertices are 24 bytes");

class ParticleEmitter {
public:
  // Quads are indexed with 16 bits: four vertices each.
  static constexpr uint32_t kMaxCapacity = 16384;
  static constexpr uint32_t kDefaultCapacity = 100;
  static constexpr int kChainLength = 5;

  virtual ~ParticleEmitter();
  ParticleEmitter(const ParticleEmitter&) = delete;
  ParticleEmitter& operator=(const ParticleEmitter&) = delete;

  // Births, ageing and movement over dt seconds; rebuilds the quads of the
  // live particles. Returns the number of live particles.
  virtual uint32_t Update(float dt) = 0;
  // Gives a dead particle its birth.
  virtual void InitParticle(Particle& particle) = 0;
  // Writes the quad of particle index into quad slot quad.
  virtual void BuildQuad(uint32_t index, uint32_t quad) = 0;

  // The view whose camera the emitter follows; the owner sets it before
  // each update. Null: no camera (no births where one is needed).
  void SetCamera(const Projection* camera) { camera_ = camera; }
  const Projection* Camera() const { return camera_; }
  void SetPeriod(float period) { period_ = period; }
  float Period() const { return period_; }
  void SetRate(float rate) { rate_ = rate; }
  float Rate() const { return rate_; }
  float Accumulator() const { return accumulator_; }
  float LastDt() const { return lastDt_; }
  // The generator the particles draw from (the visual-effects generator
  // unless a test gives its own; it must outlive the emitter).
  void SetRandom(platform::CrtRandom& random) { random_ = &random; }

  uint32_t Capacity() const { return capacity_; }
  uint32_t LiveCount() const { return liveCount_; }
  const Particle* Particles() const { return particles_; }
  Particle* Particles() { return particles_; }
  const ParticleVertex* Vertices() const { return reinterpret_cast<const ParticleVertex*>(mesh_.vertices); }
  const uint16_t* Indices() const { return mesh_.indices; }
  const Vector3& Forward() const { return forward_; }
  const Vector3& Up() const { return up_; }
  const Vector3& Side() const { return side_; }
  Matrix4& WorldMatrix() { return world_; }
  MaterialDesc& Material() { return material_; }
  TextureDesc& Texture() { return texture_; }
  MeshBuffer& Mesh() { return mesh_; }
  VertexShaderDesc& VertexShader() { return shader_; }
  // Executed by the owner with its renderer to draw the live quads.
  GraphicCommand* DrawChain() { return &chain_[0]; }

protected:
  // The generator of visual effects is seeded from the clock (as a
  // RandomSeeder with seed 0 would), so every race looks a little different.
  explicit ParticleEmitter(MemoryBlock* block);

  // Called by each subclass constructor once it has chosen its capacity:
  // allocates the pool and its arrays, builds the material, loads the
  // texture, creates the vertex shader and the mesh (at once, when a
  // renderer is given), builds the draw chain and resets every particle.
  void SetUp(const char* textureFile, MultiApiGraphic* renderer, uint32_t capacity = kDefaultCapacity);
  // Every particle dead; quad colours, texture coordinates and indices set.
  void Reset();

  // Adds dt to the accumulator and gives birth to one particle for every
  // whole period / rate in it, into the first dead slot. canBirth false (or a
  // full pool) uses the time up without births.
  void Emit(float dt, bool canBirth);
  // Ages every live particle by dt; the ones still alive move and have
  // their quads packed in pool order, the others die. The draw then takes
  // the live quads only. Returns the live count.
  uint32_t StepParticles(float dt);
  // The movement of a live particle over dt.
  virtual void MoveParticle(Particle& particle, float dt) = 0;

  // The next draw of the generator, 0 to 32767.
  float Draw() const;
  ParticleVertex* QuadVertices(uint32_t quad) {
    return reinterpret_cast<ParticleVertex*>(mesh_.vertices) + 4 * static_cast<size_t>(quad);
  }

  // A non-finite dt counts as 0: it would otherwise stop the emitter for
  // good (its accumulator and every life would stay NaN).
  static float SaneDt(float dt);

  MemoryBlock* block_;
  platform::CrtRandom* random_;
  float accumulator_ = 0.0f;
  float period_ = 1.0f;
  float rate_ = 1.0f;
  float lastDt_ = 0.0f;
  Matrix4 world_;
  const Projection* camera_ = nullptr;
  Vector3 vertical_{0.0f, 1.0f, 0.0f};
  Vector3 forward_;
  Vector3 up_;
  Vector3 side_;

private:
  void FreeArrays();

  MaterialDesc material_;
  TextureDesc texture_;
  char* textureName_ = nullptr;
  LightSet lightSet_;
  LightSelection lights_;
  int32_t cullMode_ = CULL_NONE;
  uint32_t capacity_ = 0;  // 0 until the pool is allocated
  uint32_t liveCount_ = 0;
  Particle* particles_ = nullptr;
  MeshBuffer mesh_;
  VertexShaderDesc shader_;
  GraphicCommand chain_[kChainLength];
  MultiApiGraphic* renderer_ = nullptr;
};
