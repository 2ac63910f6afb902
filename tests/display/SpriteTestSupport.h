#pragma once
// Pieces of the 2D sprite tests: a container whose placement a test sets,
// and a font material with hand-sized glyphs on a 256 x 256 map.
#include "DisplayTestSupport.h"
#include "display/SpriteContainer.h"

class TestContainer : public SpriteContainer {
public:
  SpritePlacement placement;
  float clipRect[4] = {0.0f, 0.0f, 800.0f, 600.0f};
  SpritePlacement Placement() const override { return placement; }
  void ClipRectangle(float rect[4]) override {
    for (int i = 0; i < 4; ++i) rect[i] = clipRect[i];
  }
};

// Glyphs: 'A' 10 x 12, 'B' 12 x 12, CR 5 x 16, LF 3 x 16, 'T' 8 x 30,
// 'C' 20 x 12 (areas 0 to 5); every other code shows area 0 ('A'), and
// code 200 names an area the font does not have.
struct FontGlyphs {
  TestMaterial font{{{10, 12}, {12, 12}, {5, 16}, {3, 16}, {8, 30}, {20, 12}}};
  FontGlyphs() {
    uint8_t* map = font.material.CharacterMap();
    for (int c = 0; c < 256; ++c) map[c] = 0;
    map['A'] = 0;
    map['B'] = 1;
    map[13] = 2;
    map[10] = 3;
    map['T'] = 4;
    map['C'] = 5;
    map[4] = 4;
    map[200] = 9;
  }
};
