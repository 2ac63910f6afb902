#pragma once
// What a sprite reads of the GUI container that holds it: the container's
// rectangle in pixels (absolute top-left corner, size), the hotspot, the
// alignments and scale the sprite is placed with, the extra character and
// line spacing of a text, its colour and final modulation, and clipping.
// The GUI's container class implements it; the display layer knows nothing
// else of the GUI.
#include <cstdint>

struct SpritePlacement {
  float x = 0.0f;  // absolute position of the top-left corner
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float hotspotX = 0.0f;
  float hotspotY = 0.0f;
  float scale = 1.0f;
  // Extra spacing of a text: x between characters, y between lines. It does
  // not move the sprite.
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  // 0 left/top, 1 centred, 2 right/bottom, 3 stretched to the size, 4
  // stretched keeping the proportions, 5 shrunk to fit when too large.
  int32_t hAlign = 0;
  int32_t vAlign = 0;
  uint32_t colour = 0xFFFFFFFFu;
  // The modulation handed down the GUI tree.
  uint32_t finalModulate = 0xFFFFFFFFu;
  // Non-zero: the sprite is clipped to ClipRectangle.
  int32_t clip = 0;
};

class SpriteContainer {
public:
  virtual ~SpriteContainer() = default;
  virtual SpritePlacement Placement() const = 0;
  // The rectangle the sprite is clipped to: left, top, right, bottom in
  // pixels.
  virtual void ClipRectangle(float rect[4]) = 0;
};
