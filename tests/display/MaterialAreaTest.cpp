// Materials: areas cut from a vertex list, the identity character map, map
// sizes and the prebuilt quads.
#include <cstring>

#include "DisplayTestSupport.h"

namespace {

// 24-byte vertices with only (u, v) set.
std::vector<uint8_t> UvVertices(const std::vector<std::pair<float, float>>& uvs) {
  std::vector<uint8_t> out(uvs.size() * 24, 0);
  for (size_t i = 0; i < uvs.size(); ++i) {
    const float uv[2] = {uvs[i].first, uvs[i].second};
    std::memcpy(&out[i * 24 + 16], uv, 8);
  }
  return out;
}

}  // namespace

TEST(MaterialAreas, EightVerticesMakeFourAreasAndTheIdentityMap) {
  // Four quarters of the texture; the source's v runs opposite to the
  // areas' (top v = 1 - v of the first corner).
  const auto vertices = UvVertices({{0.0f, 0.0f}, {0.5f, 0.5f}, {0.5f, 0.0f}, {1.0f, 0.5f},
                                    {0.0f, 0.5f}, {0.5f, 1.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}});
  Material material(nullptr, nullptr);
  ASSERT_TRUE(material.BuildAreas(vertices.data(), 8));
  ASSERT_EQ(material.AreaCount(), 4);
  for (uint32_t code = 0; code < 256; ++code)
    EXPECT_EQ(material.GetArea(code), material.AreaAt(code < 4 ? code : 0)) << code;
  EXPECT_EQ(material.GetArea(0x102), material.AreaAt(2));

  const Area* area = material.AreaAt(3);
  EXPECT_FLOAT_EQ(area->leftU, 0.5f);
  EXPECT_FLOAT_EQ(area->topV, 0.5f);
  EXPECT_FLOAT_EQ(area->rightU, 1.0f);
  EXPECT_FLOAT_EQ(area->bottomV, 0.0f);
  EXPECT_FLOAT_EQ(area->du, 0.5f);
  EXPECT_FLOAT_EQ(area->dv, 0.5f);

  // Before a map size an area of half the texture is half a pixel wide.
  const Area* first = material.AreaAt(0);
  EXPECT_FLOAT_EQ(first->width, 0.5f);
  EXPECT_FLOAT_EQ(first->height, 0.5f);
  material.SetMapSize(256.0f, 128.0f);
  EXPECT_FLOAT_EQ(first->width, 128.0f);
  EXPECT_FLOAT_EQ(first->height, 64.0f);
  EXPECT_FLOAT_EQ(first->mapWidth, 256.0f);
  Area before = *first;
  material.SetMapSize(256.0f, 128.0f);
  EXPECT_EQ(std::memcmp(&before, first, sizeof(Area)), 0);

  // The quads: screen quad on pixel centres (-0.5), y down; local quad y up.
  const ScreenVertex* s = first->screenQuad;
  EXPECT_FLOAT_EQ(s[0].x, -0.5f);
  EXPECT_FLOAT_EQ(s[0].y, -0.5f);
  EXPECT_FLOAT_EQ(s[3].x, 127.5f);
  EXPECT_FLOAT_EQ(s[3].y, 63.5f);
  EXPECT_FLOAT_EQ(s[1].x, 127.5f);
  EXPECT_FLOAT_EQ(s[2].y, 63.5f);
  EXPECT_FLOAT_EQ(s[0].z, 0.01f);
  EXPECT_FLOAT_EQ(s[0].rhw, 1.0f);
  EXPECT_EQ(s[2].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(s[1].u, 0.5f);
  EXPECT_FLOAT_EQ(s[1].v, 1.0f);
  EXPECT_FLOAT_EQ(s[2].u, 0.0f);
  EXPECT_FLOAT_EQ(s[2].v, 0.5f);
  const LocalVertex* l = first->localQuad;
  EXPECT_FLOAT_EQ(l[3].x, 128.0f);
  EXPECT_FLOAT_EQ(l[3].y, -64.0f);
  EXPECT_FLOAT_EQ(l[0].z, 0.0f);
  EXPECT_FLOAT_EQ(l[3].u, 0.5f);
  EXPECT_FLOAT_EQ(l[3].v, 0.5f);
}

TEST(MaterialAreas, AreaCountIsOneByte) {
  Material material(nullptr, nullptr);
  // 514 vertices: 257 areas, kept as 1.
  const auto many = UvVertices(std::vector<std::pair<float, float>>(514, {0.0f, 0.0f}));
  ASSERT_TRUE(material.BuildAreas(many.data(), 514));
  EXPECT_EQ(material.AreaCount(), 1);
  // 512 vertices wrap to none: every code then has no area.
  ASSERT_TRUE(material.BuildAreas(many.data(), 512));
  EXPECT_EQ(material.AreaCount(), 0);
  EXPECT_EQ(material.GetArea('A'), nullptr);
  // An odd last vertex makes no area.
  ASSERT_TRUE(material.BuildAreas(many.data(), 3));
  EXPECT_EQ(material.AreaCount(), 1);
}
