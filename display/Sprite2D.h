#pragma once
// A 2D sprite of pre-transformed screen vertices: one area of a material
// (an icon, a button face, a frame of a sprite sheet) or a text drawn one
// area per character through the material's character map. Its GUI
// container places it: alignment, scale, colour and clipping; the
// container's offset adds spacing between characters and lines. Each line
// is one indexed triangle list drawn from memory.
#include <cstdint>

#include "display/Sprite2DText.h"

class Sprite2D : public Sprite2DText {
public:
  Sprite2D(MenuEngine* engine, int32_t slot);

  void Rotate(float, float, float) override {}
  // Quad q: (4q, 4q + 1, 4q + 2) and (4q + 1, 4q + 3, 4q + 2).
  void BuildIndices() override;
  // Copies the quads, lays them out, aligns, colours, sets their depth and
  // links (or clips) the lines.
  void Rebuild() override;

  // The z written into every vertex unless the sprite's material draws
  // without the depth buffer; no rebuild is queued.
  void SetZBufferValue(float z) { depth_ = z; }
  float GetZBufferValue() const { return depth_; }

protected:
  const void* QuadOf(const Area& area) const override;

private:
  // Several lines: each aligned horizontally by itself, the text box
  // vertically.
  void AlignLines(const SpritePlacement& p, float height);

  float depth_ = 0.0f;
};
