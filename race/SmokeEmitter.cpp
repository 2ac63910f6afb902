/*
 * Dust puffs are born at the followed matrix's position, moved, and drawn as squares that face the
 * camera. Update stores the camera's side and up axes in side_ and up_, births puffs and moves
 * every living one. BuildQuad spreads each puff's corners along those stored axes and colours them
 * with PuffColour, so Update must run before the quads are built.
 */
#include "race/SmokeEmitter.h"

#include "scene/Projection.h"

SmokeEmitter::SmokeEmitter(MemoryBlock* block, const char* textureFile, MultiApiGraphic* renderer)
    : ParticleEmitter(block) {
  period_ = kPeriod;
  SetUp(textureFile, renderer, kCapacity);
}

uint32_t SmokeEmitter::Update(float dt) {
  dt = SaneDt(dt);
  lastDt_ = dt;
  // 1. Puffs face the camera.
  if (camera_) {
    const Matrix4& camera = camera_->camera;
    side_ = camera.Row(0);
    up_ = camera.Row(1);
    forward_ = camera.Row(2);
  }
  // 2. Births (they start at the followed position) and movement.
  Emit(dt, follow_ != nullptr);
  return StepParticles(dt);
}

void SmokeEmitter::InitParticle(Particle& particle) {
  // Without a followed matrix a puff would start at the origin, but Update then passes false to
  // Emit.
  const Vector3 origin = follow_ ? follow_->Row(3) : Vector3();
  const float dx = Draw() / 32767.0f - 0.5f;
  const float dz = Draw() / 32767.0f - 0.5f;
  particle.position = Vector3(origin.x + dx, origin.y, origin.z + dz);
  particle.alive = 1;
  particle.life = puffLife_;
  // For draws of 0 to 32767 the factor runs from 0.7 to 1.3, so with the default size factor of
  // 0.2 a puff starts with a size of 0.14 to 0.26.
  particle.size = (Draw() * 0.6f / 32767.0f + 0.7f) * sizeFactor_;
  const float vx = Draw() / 32767.0f * 2.0f - 1.0f;
  const float vz = Draw() * 2.0f / 32767.0f - 1.0f;
  particle.velocity = Vector3(vx, 0.5f, vz);
  particle.tilt = 0.0f;
}

// Each second removes half of the sideways speed, so at dt 0.05 vx and vz fall by 2.5 %. The
// vertical speed of 0.5 keeps lifting the puff.
void SmokeEmitter::MoveParticle(Particle& particle, float dt) {
  // Sideways speed dies away; the rise stays as it was.
  particle.velocity.x -= 0.5f * particle.velocity.x * dt;
  particle.velocity.z -= 0.5f * particle.velocity.z * dt;
  particle.position = particle.position + particle.velocity * dt;
  particle.size += growth_ * dt;
}

uint32_t SmokeEmitter::PuffColour(float life) const {
  float fraction = puffLife_ > 0.0f ? (puffLife_ - life) / puffLife_ : 1.0f;
  // Kept within one byte whatever the life was set to.
  if (!(fraction >= 0.0f)) fraction = 0.0f;
  if (fraction > 1.0f) fraction = 1.0f;
  // With puffLife_ 1 and life 0.25, fraction is 0.75 and alpha is 255 - 191 = 64. That alpha goes
  // in the top byte, over the dust colour's RGB.
  const uint32_t alpha = 255u - static_cast<uint32_t>(fraction * 255.0f);
  return (alpha << 24) | (dustColour_ & 0x00FFFFFFu);
}

void SmokeEmitter::BuildQuad(uint32_t index, uint32_t quad) {
  const Particle& p = Particles()[index];
  const Vector3 right = side_ * p.size;
  const Vector3 up = up_ * p.size;
  const uint32_t colour = PuffColour(p.life);
  ParticleVertex* v = QuadVertices(quad);
  // Bottom-left, top-left, bottom-right, top-right.
  const Vector3 corners[4] = {
      p.position - right - up,
      p.position - right + up,
      p.position + right - up,
      p.position + right + up,
  };
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i].x;
    v[i].y = corners[i].y;
    v[i].z = corners[i].z;
    v[i].colour = colour;
  }
}
