#pragma once
// One rectangle of a material's texture: a frame of a sprite sheet or the
// glyph of a font. Its corners are texture coordinates; its pixel size
// follows the material's map size. The two quads are prebuilt so that 2D
// sprites copy them as blocks: the screen quad for pre-transformed sprites
// (x right and y down, pixel centres on whole coordinates) and the local
// quad for sprites placed in the 2D layer's world space (y up).
#include <cstdint>

#include "render/VertexFormat.h"

// The vertex of quads in the 2D layer's world space (24 bytes).
struct LocalVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(LocalVertex) == 24, "local vertices are 24 bytes");

struct Area {
  float leftU = 0.0f;
  float topV = 0.0f;
  float rightU = 0.0f;
  float bottomV = 0.0f;
  float du = 0.0f;  // rightU - leftU
  float dv = 0.0f;  // topV - bottomV
  float mapWidth = 1.0f;
  float mapHeight = 1.0f;
  float width = 0.0f;   // mapWidth x du
  float height = 0.0f;  // mapHeight x dv
  // Vertex 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  ScreenVertex screenQuad[4] = {};
  LocalVertex localQuad[4] = {};

  // Corners from the two texture-coordinate pairs that define the area
  // (v counted upwards in the source: top v = 1 - a.v, bottom v = 1 - b.v).
  void SetCorners(float aU, float aV, float bU, float bV);
  // Map size (already in units) and the pixel size it gives, then the quads.
  void SetMapSize(float widthUnits, float heightUnits);
  // Fills both quads from the size and the corners.
  void BuildQuads();
};
