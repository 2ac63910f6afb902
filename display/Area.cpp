/*
 * Turns a pair of texture-coordinate corners and a map size into a pixel rectangle and its two
 * prebuilt quads; SetCorners must run before SetMapSize, since the size reads du and dv.
 */
#include "display/Area.h"

void Area::SetCorners(float aU, float aV, float bU, float bV) {
  leftU = aU;
  topV = 1.0f - aV;
  rightU = bU;
  bottomV = 1.0f - bV;
  du = rightU - leftU;
  dv = topV - bottomV;
}

void Area::SetMapSize(float widthUnits, float heightUnits) {
  mapWidth = widthUnits;
  mapHeight = heightUnits;
  // For example, a 256-unit map with du = 0.25 gives a width of 64.
  width = mapWidth * du;
  height = mapHeight * dv;
  BuildQuads();
}

void Area::BuildQuads() {
  const float xs[4] = {0.0f, width, 0.0f, width};
  const float ys[4] = {0.0f, 0.0f, height, height};
  const float us[4] = {leftU, rightU, leftU, rightU};
  const float vs[4] = {topV, topV, bottomV, bottomV};
  for (int i = 0; i < 4; ++i) {
    ScreenVertex& s = screenQuad[i];
    s.x = xs[i] - 0.5f;
    s.y = ys[i] - 0.5f;
    s.z = 0.01f;
    s.rhw = 1.0f;
    s.colour = 0xFFFFFFFFu;
    s.u = us[i];
    s.v = vs[i];
    LocalVertex& l = localQuad[i];
    l.x = xs[i];
    l.y = -ys[i];
    l.z = 0.0f;
    l.colour = 0xFFFFFFFFu;
    l.u = us[i];
    l.v = vs[i];
  }
}
