#pragma once
// Rain: streaks that fall around the camera. The draw chain is placed at the
// camera's position, so drops live in camera-relative coordinates and the
// rain travels with the view. Drops fall at 10 units a second, slanted
// against the wind, the small ones more than the large ones.
#include "race/ParticleEmitter.h"

class RainEmitter : public ParticleEmitter {
public:
  static constexpr uint32_t kCapacity = 300;
  static constexpr float kPeriod = 0.001f;
  static constexpr float kFallSpeed = -10.0f;
  static constexpr float kDropLife = 0.3f;
  static constexpr float kHalfWidth = 0.003f;

  RainEmitter(MemoryBlock* block, const char* textureFile, MultiApiGraphic* renderer);

  // The wind the drops follow (null: no wind); it must outlive its use.
  void SetWind(const Vector3* wind) { wind_ = wind; }
  const Vector3& NormalizedWind() const { return normalizedWind_; }

  // Follows the camera (drops are born only while there is one), then
  // births and movement.
  uint32_t Update(float dt) override;
  void InitParticle(Particle& particle) override;
  void BuildQuad(uint32_t index, uint32_t quad) override;

protected:
  void MoveParticle(Particle& particle, float dt) override;

private:
  const Vector3* wind_ = nullptr;
  Vector3 normalizedWind_;
  float fallSpeed_ = kFallSpeed;
  float dropLife_ = kDropLife;
};
