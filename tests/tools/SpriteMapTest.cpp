// Sprite maps read from TGA pictures made here, and their import into the
// texture, material and mesh of a scene.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/SceneData.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/SceneBuilder.h"
#include "tools/SceneElementBuilder.h"
#include "tools/SpriteMapImport.h"
#include "tools/TgaTools.h"

namespace {

// A pixel whose colour bytes equal this value marks a sprite corner whatever its alpha byte, as
// MagentaOfAnyAlphaIsACorner shows.
constexpr uint32_t kMagenta = 0xFFFF00FFu;
// Fill for every pixel not set; a picture of only this colour gives no sprite, as
// AnOpenRectangleEndsTheCount shows.
constexpr uint32_t kBackground = 0xFF204060u;

// A picture described from its top-left corner.
struct TopDownPicture {
  int32_t width;
  int32_t height;
  // Row-major from the top row: pixel (x, y) sits at y * width + x, so Set(3, 1) in an 8-wide
  // picture writes index 11.
  std::vector<uint32_t> pixels;
  TopDownPicture(int32_t w, int32_t h, uint32_t fill = kBackground)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  void Set(int32_t x, int32_t y, uint32_t colour) { pixels[static_cast<size_t>(y) * width + x] = colour; }
  // Both corners of a rectangle.
  void Mark(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Set(left, top, kMagenta);
    Set(right, bottom, kMagenta);
  }
  // An uncompressed TGA file of 24 or 32 bits, rows bottom first.
  void Write(const std::string& path, int depth = 32) const {
    // An 18-byte TGA header with every other field zero: no ID field, no colour map, zero origin
    // and a zero descriptor, which puts the first stored row at the bottom. Byte 2 set to 2 is the
    // uncompressed true-colour type.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Width and height are 16-bit little-endian fields: 1025 is stored as the bytes 0x01 then
    // 0x04.
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = static_cast<char>(depth);
    // Rows go out bottom first to match the zero descriptor, so row height - 1 of the picture is
    // stored first.
    for (int32_t y = height - 1; y >= 0; --y)
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
        // The first depth / 8 bytes of the 32-bit value in memory are appended; on a little-endian
        // host that is blue, green, red, alpha, the TGA order, and a 24-bit file drops the alpha
        // byte.
        bytes.append(reinterpret_cast<const char*>(&p), depth / 8);
      }
    WriteWholeFile(path, bytes);
  }
};

struct Rect {
  float left, top, right, bottom;
};

// The sprites TgaTools finds in the picture.
std::vector<Rect> SpritesOf(const TopDownPicture& picture) {
  ScratchDir dir;
  const std::string file = dir / "map.tga";
  picture.Write(file);
  TgaTools map(file.c_str());
  std::vector<Rect> rects;
  // Rectangles are read back by index up to SpriteCount, in the order TgaTools keeps them, which
  // the tests below check.
  for (int32_t i = 0; i < map.SpriteCount(); ++i) {
    const SpriteRect* s = map.Sprite(i);
    rects.push_back({s->left, s->top, s->right, s->bottom});
  }
  return rects;
}

// The sizes must match before any rectangle is compared; SCOPED_TRACE names the index of a
// rectangle that differs.
void ExpectRects(const std::vector<Rect>& got, const std::vector<Rect>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(got[i].left, want[i].left);
    EXPECT_FLOAT_EQ(got[i].top, want[i].top);
    EXPECT_FLOAT_EQ(got[i].right, want[i].right);
    EXPECT_FLOAT_EQ(got[i].bottom, want[i].bottom);
  }
}

TEST(SpriteMap, RectanglesSideBySideComeLeftToRight) {
  TopDownPicture picture(16, 8);
  picture.Mark(8, 1, 12, 3);
  // The right rectangle is marked first, so the expected order comes from positions in the
  // picture; worked: Mark(1, 1, 4, 3) gives right (4 + 1) / 16 = 5/16 and bottom (3 + 1) / 8 =
  // 4/8.
  picture.Mark(1, 1, 4, 3);
  // Texture coordinates: left = x / w, top = y / h; right = (x + 1) / w,
  // bottom = (y + 1) / h.
  ExpectRects(SpritesOf(picture), {{1 / 16.f, 1 / 8.f, 5 / 16.f, 4 / 8.f}, {8 / 16.f, 1 / 8.f, 13 / 16.f, 4 / 8.f}});
}

TEST(SpriteMap, RectanglesOneBelowTheOtherComeTopToBottom) {
  TopDownPicture picture(8, 8);
  picture.Mark(1, 4, 3, 6);
  // Marked second but higher up, this one comes first: rows 1 to 2 give top 1/8 and bottom (2 + 1)
  // / 8 = 3/8.
  picture.Mark(1, 1, 3, 2);
  ExpectRects(SpritesOf(picture), {{1 / 8.f, 1 / 8.f, 4 / 8.f, 3 / 8.f}, {1 / 8.f, 4 / 8.f, 4 / 8.f, 7 / 8.f}});
}

TEST(SpriteMap, RectanglesOfDifferentHeightsInOneRow) {
  // The short one ends first; the table keeps the order of their tops.
  TopDownPicture picture(16, 8);
  picture.Mark(1, 1, 3, 5);
  picture.Mark(6, 1, 8, 2);
  // The tall one spans rows 1 to 5, bottom 6/8; the short one ends at row 2, bottom 3/8, yet stays
  // second.
  ExpectRects(SpritesOf(picture), {{1 / 16.f, 1 / 8.f, 4 / 16.f, 6 / 8.f}, {6 / 16.f, 1 / 8.f, 9 / 16.f, 3 / 8.f}});
}

TEST(SpriteMap, MagentaOfAnyAlphaIsACorner) {
  TopDownPicture picture(4, 4);
  picture.Set(0, 0, 0x80FF00FFu);
  picture.Set(3, 3, 0x00FF00FFu);
  picture.Set(1, 2, 0xFFFF00FEu);  // near magenta is not
  // Corners at (0, 0) with alpha 0x80 and at (3, 3) with alpha 0x00 pair into one rectangle over
  // the whole picture: right = (3 + 1) / 4 = 1.
  ExpectRects(SpritesOf(picture), {{0, 0, 1, 1}});
}

TEST(SpriteMap, AnOpenRectangleEndsTheCount) {
  TopDownPicture picture(8, 8);
  picture.Mark(1, 1, 2, 2);
  picture.Set(4, 4, kMagenta);  // never finished
  // The lone corner adds no rectangle; only the closed one, from 1/8 to (2 + 1) / 8 = 3/8, is
  // listed.
  ExpectRects(SpritesOf(picture), {{1 / 8.f, 1 / 8.f, 3 / 8.f, 3 / 8.f}});
  // A picture with no marks gives an empty table.
  ExpectRects(SpritesOf(TopDownPicture(8, 8)), {});
}

TEST(SpriteMap, CornersPastTheTableAreIgnored) {
  // 512 rectangles of two pixels across the top rows, then more below.
  TopDownPicture picture(1024, 4);
  // Each Mark(x, 0, x, 1) is one pixel wide and two tall, so x = 0, 2, ..., 1022 gives 512
  // rectangles on rows 0 and 1, which fill the table before the 50 on rows 2 and 3 are reached.
  for (int32_t x = 0; x < 1024; x += 2) picture.Mark(x, 0, x, 1);
  for (int32_t x = 0; x < 100; x += 2) picture.Mark(x, 2, x, 3);
  ScratchDir dir;
  picture.Write(dir / "many.tga");
  TgaTools map((dir / "many.tga").c_str());
  ASSERT_EQ(map.SpriteCount(), TgaTools::kMaxRects);
  // The last kept rectangle starts at x = 1022 and ends on row 1, so its bottom is (1 + 1) / 4.
  EXPECT_FLOAT_EQ(map.Sprite(511)->left, 1022 / 1024.f);
  EXPECT_FLOAT_EQ(map.Sprite(511)->bottom, 2 / 4.f);
  // An index past the count gives null, not one of the lower rectangles.
  EXPECT_EQ(map.Sprite(512), nullptr);
}

TEST(SpriteMap, UnreadableOrOversizedPicturesGiveNoSprite) {
  ScratchDir dir;
  WorkingDirectory cwd(dir.path);  // no "null.tga" to fall back on
  LogCapture log;
  // A missing file gives an empty table rather than a failed constructor.
  EXPECT_EQ(TgaTools((dir / "missing.tga").c_str()).SpriteCount(), 0);
  // One pixel wider than the 1024 that CornersPastTheTableAreIgnored reads; rejected although it
  // holds a closed rectangle.
  TopDownPicture wide(1025, 2);
  wide.Mark(0, 0, 1, 1);
  wide.Write(dir / "wide.tga");
  EXPECT_EQ(TgaTools((dir / "wide.tga").c_str()).SpriteCount(), 0);
  // Ten bytes cannot hold the 18-byte header.
  WriteWholeFile(dir / "short.tga", std::string(10, '\0'));
  EXPECT_EQ(TgaTools((dir / "short.tga").c_str()).SpriteCount(), 0);
  // The oversized picture is named in the log.
  EXPECT_NE(log.text.find("wide.tga"), std::string::npos);
}

class SpriteMapImportTest : public ::testing::Test {
protected:
  // Two textures, materials and meshes; the import goes to index 1.
  void SetUp() override {
    // Records are added in threes so that texture, material and mesh share each index; an import
    // at an index needs all three, as MissingRecordsChangeNothing shows.
    SceneBuilder build(scene);
    for (const char* name : {"first", "second"}) {
      scene.AddTexture(name, 0);
      scene.AddMaterial(name);
      build.AddMesh(name);
    }
    SceneMesh* mesh = scene.GetMesh(1);
    // A centre the import must leave alone, checked at the end of TextureMaterialAndMeshFilled.
    mesh->centre = Vector3(7, 8, 9);
    // WritePicture writes into this subfolder as well as into dir itself.
    std::filesystem::create_directories(dir / "Spritemap");
  }
  // The same picture as the texture and as its sprite map.
  void WritePicture(const TopDownPicture& picture, int depth) {
    picture.Write(dir / "sprites.tga", depth);
    // Both copies hold the same picture, so the texture and its sprite map agree whichever one the
    // import reads.
    picture.Write(dir / "Spritemap/sprites.tga", depth);
  }
  ScratchDir dir;
  SceneData scene{nullptr};
};

TEST_F(SpriteMapImportTest, TextureMaterialAndMeshFilled) {
  TopDownPicture picture(8, 4);
  picture.Mark(0, 0, 3, 1);
  picture.Mark(4, 2, 7, 3);
  WritePicture(picture, 32);
  // "maps/" goes in front of the name in the texture's frame path; no such folder is made.
  ASSERT_TRUE(ImportSpriteMap(scene, 1, "sprites.tga", dir.path.c_str(), "maps/"));

  EXPECT_STREQ(scene.GetTexture(1)->FramePath(0), "maps/sprites.tga");
  // Records at index 0 stay as SetUp left them.
  EXPECT_EQ(scene.GetTexture(0)->frameCount, 0);
  const SceneMaterial* material = scene.GetMaterial(1);
  EXPECT_EQ(material->stages[0].textureIndex, 1);
  EXPECT_EQ(material->kind, 2);  // 32 bits, every alpha 255
  EXPECT_EQ(scene.GetMaterial(0)->kind, 0);

  const SceneMesh* mesh = scene.GetMesh(1);
  EXPECT_STREQ(mesh->name, "sprites");
  ASSERT_EQ(mesh->ElementCount(), 1);
  const SceneElement* element = mesh->Element(0);
  EXPECT_EQ(element->materialIndex, 1);
  EXPECT_EQ(element->faceCount, 0);
  EXPECT_EQ(element->layout, kVertexTexCoords | kVertexColor);
  ASSERT_EQ(element->vertexCount, 4);
  // Each sprite gives two vertices, not four: one at (-1, -1, -1) with the rectangle's top-left
  // texture coordinates, one at (1, 1, 1) with its bottom-right ones, so Mark(4, 2, 7, 3) gives
  // (4/8, 2/4) and ((7 + 1) / 8, (3 + 1) / 4) = (1, 1).
  const float expected[4][5] = {{-1, -1, -1, 0.0f, 0.0f},
                                {1, 1, 1, 4 / 8.f, 2 / 4.f},
                                {-1, -1, -1, 4 / 8.f, 2 / 4.f},
                                {1, 1, 1, 1.0f, 1.0f}};
  for (int32_t v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    float uv[2];
    // The texture coordinates are copied out of the raw vertex bytes at the offset the element's
    // layout gives.
    std::memcpy(uv, element->Vertex(v) + TexCoordOffset(element->layout), sizeof uv);
    const Vector3 p = element->Position(v);
    EXPECT_EQ(p.x, expected[v][0]);
    EXPECT_EQ(p.y, expected[v][1]);
    EXPECT_EQ(p.z, expected[v][2]);
    EXPECT_FLOAT_EQ(uv[0], expected[v][3]);
    EXPECT_FLOAT_EQ(uv[1], expected[v][4]);
  }
  // The box spans the vertex positions, -1 to 1.
  EXPECT_EQ(mesh->boxMin.x, -1.0f);
  EXPECT_EQ(mesh->boxMax.z, 1.0f);
  EXPECT_EQ(mesh->centre.x, 7.0f);  // left as it was
}

TEST_F(SpriteMapImportTest, MaterialKindFollowsThePicture) {
  TopDownPicture picture(4, 4);
  picture.Mark(0, 0, 1, 1);
  WritePicture(picture, 24);
  ASSERT_TRUE(ImportSpriteMap(scene, 1, "sprites.tga", dir.path.c_str(), ""));
  // A 24-bit picture gives kind 1; its one sprite gives two vertices.
  EXPECT_EQ(scene.GetMaterial(1)->kind, 1);
  EXPECT_EQ(scene.GetMesh(1)->Element(0)->vertexCount, 2);

  // Alpha 0x80 on a pixel that is not a corner turns the 32-bit picture from kind 2 to kind 3.
  picture.Set(2, 2, 0x80FFFFFFu);  // one half-transparent pixel
  WritePicture(picture, 32);
  ASSERT_TRUE(ImportSpriteMap(scene, 1, "sprites.tga", dir.path.c_str(), "x/"));
  EXPECT_EQ(scene.GetMaterial(1)->kind, 3);
  // A second import replaces the frame.
  EXPECT_STREQ(scene.GetTexture(1)->FramePath(0), "x/sprites.tga");
  EXPECT_EQ(scene.GetTexture(1)->frameCount, 1);
}

TEST_F(SpriteMapImportTest, MapWithoutSpritesLeavesTheBox) {
  WritePicture(TopDownPicture(4, 4), 32);
  SceneMesh* mesh = scene.GetMesh(1);
  // A box value that an import finding no sprite must keep.
  mesh->boxMin = Vector3(-5, -5, -5);
  ASSERT_TRUE(ImportSpriteMap(scene, 1, "sprites.tga", dir.path.c_str(), ""));
  ASSERT_EQ(mesh->ElementCount(), 1);
  // The element is still made, with no vertices.
  EXPECT_EQ(mesh->Element(0)->vertexCount, 0);
  EXPECT_EQ(mesh->boxMin.x, -5.0f);
}

TEST_F(SpriteMapImportTest, MissingRecordsChangeNothing) {
  WritePicture(TopDownPicture(4, 4), 32);
  LogCapture log;
  scene.AddTexture("third", 0);  // a third texture, but no third material or mesh
  // -1 is below every record, 2 has a texture but no material or mesh, and 5 has nothing; each
  // call returns false.
  for (int32_t index : {-1, 2, 5}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(ImportSpriteMap(scene, index, "sprites.tga", dir.path.c_str(), ""));
  }
  EXPECT_FALSE(ImportSpriteMap(scene, 1, nullptr, dir.path.c_str(), ""));
  // The third texture gets no frame, so the failing call writes nothing before it returns.
  EXPECT_EQ(scene.GetTexture(2)->frameCount, 0);
  EXPECT_EQ(scene.GetMesh(1)->ElementCount(), 0);
  EXPECT_STREQ(scene.GetMesh(1)->name, "second");
  // One log line for each of the four failed calls.
  EXPECT_EQ(log.lines, 4);
}

TEST_F(SpriteMapImportTest, ShortNamesGiveAnEmptyMeshName) {
  TopDownPicture picture(4, 4);
  picture.Write(dir / "ab");
  picture.Write(dir / "Spritemap/ab");
  // With "sprites.tga" the mesh is named "sprites", but this two-character name gives an empty
  // name rather than "ab".
  ASSERT_TRUE(ImportSpriteMap(scene, 0, "ab", dir.path.c_str(), ""));
  EXPECT_STREQ(scene.GetMesh(0)->name, "");
}

}  // namespace
