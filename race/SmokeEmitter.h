#pragma once
// Dust behind a horse: puffs born around the followed matrix's position that
// rise, slow down sideways, grow and fade from opaque to clear over their
// life, each drawn as a square facing the camera in the course's dust
// colour.
#include "race/ParticleEmitter.h"

class SmokeEmitter : public ParticleEmitter {
public:
  static constexpr uint32_t kCapacity = 20;
  static constexpr float kPeriod = 0.05f;
  static constexpr float kGrowth = 1.0f;
  static constexpr float kPuffLife = 1.0f;
  static constexpr float kSizeFactor = 0.2f;
  static constexpr uint32_t kDustColour = 0x7C725A;

  SmokeEmitter(MemoryBlock* block, const char* textureFile, MultiApiGraphic* renderer);

  // The matrix whose position the puffs start from (the horse's); puffs are
  // born only while there is one. It must outlive its use.
  void SetFollowMatrix(const Matrix4* matrix) { follow_ = matrix; }
  void SetSizeFactor(float factor) { sizeFactor_ = factor; }
  // 0xRRGGBB; the alpha byte is ignored.
  void SetDustColour(uint32_t colour) { dustColour_ = colour; }
  uint32_t DustColour() const { return dustColour_; }

  // Takes the camera's axes (kept from the last camera when there is none),
  // then births and movement.
  uint32_t Update(float dt) override;
  void InitParticle(Particle& particle) override;
  void BuildQuad(uint32_t index, uint32_t quad) override;

  // The colour of a puff with life seconds left: alpha falls from 255 at
  // birth towards 0 at the end of the puff's life.
  uint32_t PuffColour(float life) const;

protected:
  void MoveParticle(Particle& particle, float dt) override;

private:
  const Matrix4* follow_ = nullptr;
  float growth_ = kGrowth;
  float puffLife_ = kPuffLife;
  float sizeFactor_ = kSizeFactor;
  uint32_t dustColour_ = kDustColour;
};
