#include "race/RainEmitter.h"

#include <cmath>

#include "scene/Projection.h"

RainEmitter::RainEmitter(MemoryBlock* block, const char* textureFile, MultiApiGraphic* renderer)
    : ParticleEmitter(block) {
  period_ = kPeriod;
  up_ = vertical_;
  SetUp(textureFile, renderer, kCapacity);
}

uint32_t RainEmitter::Update(float dt) {
  dt = SaneDt(dt);
  lastDt_ = dt;
  // 1. The chain draws at the camera's position; the drops are laid out
  // along the camera's heading on the ground plane.
  if (camera_) {
    const Matrix4& camera = camera_->camera;
    world_.SetRow(3, camera.Row(3));
    Vector3 heading = camera.Row(2);
    heading.y = 0.0f;
    forward_ = heading;
    forward_.Normalize(heading);
    side_ = vertical_.Cross(forward_);
  }
  // 2. The wind's direction, while it blows.
  if (wind_ && static_cast<double>(wind_->Length()) >= 0.0001) normalizedWind_.Normalize(*wind_);
  // 3. Births (they need the camera's lens) and the fall.
  Emit(dt, camera_ != nullptr);
  return StepParticles(dt);
}

void RainEmitter::InitParticle(Particle& particle) {
  const float nearZ = camera_ ? camera_->nearZ : 1.0f;
  const float cot = camera_ ? camera_->cot : 1.0f;
  // 1. Somewhere in front of the camera, across its view, one unit up.
  const float ahead = Draw() / 32767.0f * 10.0f + nearZ - 1.0f;
  const float across = (Draw() * 2.4f / 32767.0f - 1.2f) * (nearZ + 4.0f) / cot;
  particle.position = forward_ * ahead + side_ * across;
  particle.position.y = 1.0f;

  // 2. Life, size and a speed spread.
  particle.alive = 1;
  particle.life = dropLife_;
  particle.size = Draw() * 0.12f / 32767.0f + 0.03f;
  const float spread = Draw() * 0.4f / 32767.0f + 0.8f;

  // 3. The fall direction leans with the wind, more for small drops; drops
  // move along its opposite.
  const Vector3 wind = wind_ ? *wind_ : Vector3();
  const float lean = 0.1f / (particle.size + 0.04f);
  const Vector3 raw(wind.x * lean * spread, 3.0f, wind.z * lean * spread);
  Vector3 direction = raw;
  direction.Normalize(raw);
  particle.velocity = direction * fallSpeed_;

  // 4. The streak's slant as seen from the camera.
  particle.tilt = 0.0f;
  if (wind.Length() > 0.01f) {
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z) * particle.size;
    particle.tilt = horizontal * forward_.Cross(normalizedWind_).Dot(up_);
  }
}

void RainEmitter::MoveParticle(Particle& particle, float dt) {
  particle.position = particle.position + particle.velocity * dt;
}

void RainEmitter::BuildQuad(uint32_t index, uint32_t quad) {
  const Particle& p = Particles()[index];
  const Vector3 half = up_ * p.size;
  ParticleVertex* v = QuadVertices(quad);
  // Bottom-left, top-left, bottom-right, top-right: a streak 0.006 wide and
  // twice the size high, its top shifted by the tilt one way and its bottom
  // the other.
  const Vector3 corners[4] = {
      p.position - half + side_ * (-p.tilt - kHalfWidth),
      p.position + half + side_ * (p.tilt - kHalfWidth),
      p.position - half + side_ * (kHalfWidth - p.tilt),
      p.position + half + side_ * (p.tilt + kHalfWidth),
  };
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i].x;
    v[i].y = corners[i].y;
    v[i].z = corners[i].z;
  }
}
