// Textures on the OpenGL renderer: sizes with a mip skip, formats, two
// stages and the stage count of materials, drawing into a texture and saving
// it, and every command number run on the device without a fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "render/picture/TgaCodec.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/GlTestSupport.h"

using gltest::ColourNear;

namespace {

// Fills a w x h picture with one colour, encodes it as TGA and writes it into the scratch
// directory, returning the full path so a test can put it in a TextureDesc name list.
std::string WritePicture(ScratchDir& dir, const char* name, int w, int h, uint32_t colour) {
  std::vector<uint32_t> words(size_t(w) * size_t(h), colour);
  std::vector<uint8_t> bytes;
  EncodeTga(words.data(), w, h, 0, false, bytes);
  const std::string path = dir / name;
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// The mesh keeps a pointer to this object's own shader field, so a Quad is drawn where it was
// built; a copy's mesh would still point at the first Quad's shader.
struct Quad {
  VertexShaderDesc shader;
  MeshBuffer mesh;
  Quad(DirectXGraphic& r, int x0, int y0, int x1, int y1, uint32_t colour) {
    shader.vertexFormat = kVertexFormatScreen;
    r.Command(GC_CreateVertexShader, &shader);
    mesh.vertexShader = &shader;
    mesh.AllocateVertices(4, sizeof(ScreenVertex));
    mesh.AllocateIndices(2);
    // Corners are pulled back half a pixel so that screen vertices cover whole pixels x0..x1-1 and
    // y0..y1-1; (0, 0, 4, 4) spans -0.5 to 3.5, lighting pixels 0 to 3 on each axis.
    const float l = float(x0) - 0.5f, rt = float(x1) - 0.5f, t = float(y0) - 0.5f, b = float(y1) - 0.5f;
    // Vertices go top-left, top-right, bottom-left, bottom-right with texture coordinates 0 to 1,
    // the order the index list below relies on.
    const ScreenVertex v[4] = {{l, t, 0.5f, 1, colour, 0, 0}, {rt, t, 0.5f, 1, colour, 1, 0},
                               {l, b, 0.5f, 1, colour, 0, 1}, {rt, b, 0.5f, 1, colour, 1, 1}};
    std::memcpy(mesh.vertices, v, sizeof v);
    // Two triangles sharing the 1-2 diagonal, both listed in the same winding.
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mesh.indices, idx, sizeof idx);
  }
};

}  // namespace

TEST(GlTexture, SizesFormatsAndLevels) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  gltest::Rig rig(16, 16);
  const std::string big = WritePicture(dir, "big.tga", 256, 256, 0xFF808080u);
  const char* names[] = {big.c_str()};

  // Mip skip 1: made at 128 x 128 with every level below.
  TextureDesc skipped;
  skipped.SetNames(names, 1);
  skipped.flags |= TEXFLAG_BUILD_MIPS;
  skipped.SetMipSkip(1);
  rig->Command(GC_LoadTexture, &skipped);
  // A slot of -1 is how a refused load shows.
  ASSERT_NE(skipped.slot, -1);
  EXPECT_EQ(skipped.pictureWidth, 256);
  EXPECT_EQ(skipped.deviceWidth, 128);
  EXPECT_EQ(skipped.deviceHeight, 128);
  EXPECT_EQ(skipped.mipCount, 8);  // 128 down to 1
  // Loading again uploads again into the same texture.
  const int32_t slot = skipped.slot;
  // The record already holds a slot, so the load reuses it and TexturesInUse stays at 1.
  rig->Command(GC_LoadTexture, &skipped);
  EXPECT_EQ(skipped.slot, slot);
  EXPECT_EQ(rig->TexturesInUse(), 1);

  // The formats: what was made is written back.
  const struct {
    int32_t asked;
    std::vector<int32_t> made;
  } formats[] = {{TEXFMT_RGB565, {TEXFMT_RGB565}},
                 {TEXFMT_ARGB1555, {TEXFMT_ARGB1555}},
                 {TEXFMT_ARGB4444, {TEXFMT_ARGB4444}},
                 {TEXFMT_DXT5, {TEXFMT_DXT5, TEXFMT_ARGB8888}},
                 {TEXFMT_DXT1, {TEXFMT_DXT1_ALT, TEXFMT_ARGB8888}},
                 {12345, {TEXFMT_ARGB8888}}};
  for (const auto& f : formats) {
    TextureDesc t;
    t.SetNames(names, 1);
    t.format = f.asked;
    rig->Command(GC_LoadTexture, &t);
    ASSERT_NE(t.slot, -1) << f.asked;
    // The loader writes the format it actually made into t.format, so the check looks it up among
    // the allowed results.
    EXPECT_NE(std::find(f.made.begin(), f.made.end(), t.format), f.made.end()) << f.asked << " made " << t.format;
    // Without TEXFLAG_BUILD_MIPS only one level is made.
    EXPECT_EQ(t.mipCount, 1);
    // Each format texture is released in its round, so after skipped goes as well the count drops
    // to 0.
    rig->Command(GC_ReleaseTexture, &t);
  }
  rig->Command(GC_ReleaseTexture, &skipped);
  EXPECT_EQ(rig->TexturesInUse(), 0);
}

TEST(GlTexture, TexturesBeyondTheTableAreRefused) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  gltest::Window window(16, 16);
  // With the renderer constructed as (2, 2) the test expects two loads to succeed and the third to
  // be refused.
  DirectXGraphic renderer(2, 2);
  renderer.SetCursorSize(0);
  ASSERT_EQ(renderer.Init(0, 0, window.handle, 32, 0, 16, 0, 1, 16, 16, 0), 1);
  const std::string file = WritePicture(dir, "a.tga", 4, 4, 0xFFFFFFFFu);
  const char* names[] = {file.c_str()};
  TextureDesc t[3];
  for (TextureDesc& each : t) {
    each.SetNames(names, 1);
    renderer.Command(GC_LoadTexture, &each);
  }
  EXPECT_NE(t[0].slot, -1);
  EXPECT_NE(t[1].slot, -1);
  EXPECT_EQ(t[2].slot, -1);
  renderer.Command(GC_ReleaseTexture, &t[0]);
  // t[2] still carries -1 from its failed load, so this load looks for a free slot.
  renderer.Command(GC_LoadTexture, &t[2]);
  EXPECT_EQ(t[2].slot, 0);  // the first free slot
}

TEST(GlTexture, StageCountDecidesWhichStagesDraw) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  gltest::Rig rig(32, 32);
  const std::string green = WritePicture(dir, "green.tga", 2, 2, 0xFF00FF00u);
  TextureDesc texture;
  const char* names[] = {green.c_str()};
  texture.SetNames(names, 1);
  rig->Command(GC_LoadTexture, &texture);
  ASSERT_NE(texture.slot, -1);

  // Stage 0 selects the texture, stage 1 adds the texture factor.
  MaterialDesc two;
  // Stage 1 adds the factor's red 0x80 to the green texture, 0x00FF00 + 0x800000 = 0x80FF00; the
  // quad's blue vertex colour never shows because stage 0 takes the texture.
  two.stageCount = 2;
  two.textureFactor = 0xFF800000u;
  two.stages[0].texture = &texture.slot;
  two.stages[1].targetStage = 1;
  two.stages[1].colourFlags = STAGEARG_FACTOR | STAGEOP_ADD;  // texture + factor
  two.stages[1].texture = &texture.slot;
  // Only stageCount differs between the two materials, so any difference in the pixel comes from
  // the count alone.
  MaterialDesc one = two;
  one.stageCount = 1;
  Quad quad(*rig, 0, 0, 32, 32, 0xFF0000FFu);
  struct Step {
    MaterialDesc* material;
    uint32_t expected;
  };
  // Going back to two stages after one checks that a one-stage material does not leave stage 1
  // switched off for the next material.
  const Step steps[] = {{&two, 0x80FF00}, {&one, 0x00FF00}, {&two, 0x80FF00}};
  rig->Command(GC_BeginFrame);
  for (const Step& s : steps) {
    rig->Command(GC_SetMaterial, s.material);
    rig->Command(GC_DrawIndexedListNow, &quad.mesh);
    // Each draw covers the whole 32 x 32 target, so the centre pixel shows only the latest
    // material.
    EXPECT_TRUE(ColourNear(rig.Pixel(16, 16), s.expected)) << s.material->stageCount << " stages";
  }
  rig->Command(GC_EndFrame);
  rig->Command(GC_ReleaseTexture, &texture);
}

TEST(GlTexture, CubeTexturesTakeSixFacesLookedUpByDirection) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  gltest::Rig rig(32, 32);
  // Six distinct colours, so the sampled colour names the face that was hit.
  const uint32_t colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i)
    files.push_back(WritePicture(dir, ("face" + std::to_string(i) + ".tga").c_str(), 4, 4, colours[i]));
  std::vector<const char*> names;
  for (const std::string& f : files) names.push_back(f.c_str());
  TextureDesc cube;
  cube.SetNames(names.data(), 6);
  cube.flags |= TEXFLAG_CUBE;
  rig->Command(GC_LoadTexture, &cube);
  ASSERT_NE(cube.slot, -1);
  EXPECT_TRUE(cube.flags & TEXFLAG_CUBE);
  // The files are 4 x 4, yet the device face is 8 wide.
  EXPECT_EQ(cube.deviceWidth, 8);  // at least 8
  EXPECT_TRUE(rig->Device().IsCube(rig->TextureOfSlot(cube.slot)));

  // Coordinates from camera-space normals: a face looking back at the
  // camera (normal -z) shows face 6, one with normal +x face 1.
  VertexShaderDesc shader;
  shader.vertexFormat = gltest::kLitFormat;
  rig->Command(GC_CreateVertexShader, &shader);
  MaterialDesc material;
  material.stageCount = 1;
  material.stages[0].texture = &cube.slot;
  // SAMPLER_GEN_NORMAL makes the coordinates from normals; with identity world, view and
  // projection the camera-space normal is the vertex normal as given.
  material.stages[0].samplerFlags = SAMPLER_GEN_NORMAL;
  material.cullMode = CULL_NONE;
  Matrix4 identity;
  rig->Command(GC_LoadWorldMatrix, &identity);
  rig->Command(GC_SetViewMatrix, &identity);
  rig->Command(GC_SetProjectionMatrix, &identity);
  // The expected indices, -z to 5, +x to 0 and +y to 2, are consistent with the usual cube face
  // order +X, -X, +Y, -Y, +Z, -Z.
  for (const auto& [normal, face] : std::vector<std::pair<std::array<float, 3>, int>>{{{0, 0, -1}, 5}, {{1, 0, 0}, 0}, {{0, 1, 0}, 2}}) {
    MeshBuffer triangle;
    triangle.vertexShader = &shader;
    triangle.AllocateVertices(3, sizeof(gltest::LitVertex));
    triangle.AllocateIndices(1);
    // With identity matrices the triangle (-1, -1), (0, 1), (1, -1) contains the screen centre, so
    // pixel (16, 16) samples it.
    const gltest::LitVertex v[3] = {{-1, -1, 0.5f, normal[0], normal[1], normal[2], 0xFFFFFFFFu, 0, 0},
                                    {0, 1, 0.5f, normal[0], normal[1], normal[2], 0xFFFFFFFFu, 0, 0},
                                    {1, -1, 0.5f, normal[0], normal[1], normal[2], 0xFFFFFFFFu, 0, 0}};
    std::memcpy(triangle.vertices, v, sizeof v);
    for (int i = 0; i < 3; ++i) triangle.indices[i] = uint16_t(i);
    rig->Command(GC_BeginFrame);
    rig->Command(GC_Clear);
    rig->Command(GC_SetMaterial, &material);
    rig->Command(GC_DrawIndexedListNow, &triangle);
    rig->Command(GC_EndFrame);
    // Tolerance 0 works because every face colour has only 0x00 and 0xFF channels.
    EXPECT_TRUE(ColourNear(rig.Pixel(16, 16), colours[face] & 0xFFFFFF, 0)) << "face " << face;
  }
  rig->Command(GC_ReleaseTexture, &cube);
  EXPECT_EQ(rig->TexturesInUse(), 0);
}

TEST(GlTexture, DrawingIntoATextureAndSavingIt) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  gltest::Rig rig(32, 32);
  TextureDesc target;
  // The 16 x 8 request is expected to keep its width of 16 on the device.
  target.flags = TEXFLAG_RENDER_TARGET;
  target.pictureWidth = 16;
  target.pictureHeight = 8;
  rig->Command(GC_LoadTexture, &target);
  ASSERT_NE(target.slot, -1);
  EXPECT_EQ(target.deviceWidth, 16);

  const std::string name = dir / "target.tga";
  ImageFileDesc image;
  image.fileName = name.c_str();
  image.slot = target.slot;
  // Nothing has drawn into the target yet, so the save writes no file and access fails.
  rig->Command(GC_SaveTextureImage, &image);  // no surface yet: nothing written
  EXPECT_NE(::access(name.c_str(), F_OK), 0);

  ClearValues targetClear;
  targetClear.colour = 0xFF2040C0u;
  // The saved texels outside the quads come out in this colour with no GC_Clear after
  // GC_BeginRenderToTexture, while the back buffer keeps its own clear colour.
  rig->Command(GC_SetTargetClearValues, &targetClear);
  MaterialDesc none;
  Quad quad(*rig, 0, 0, 4, 4, 0xFFFFFF00u);
  rig->Command(GC_BeginFrame);
  rig->Command(GC_Clear);
  rig->Command(GC_BeginRenderToTexture, &target);
  // The default material lets the quad's yellow vertex colour reach the target.
  rig->Command(GC_SetMaterial, &none);
  rig->Command(GC_DrawIndexedListNow, &quad.mesh);
  // Windings keep their meaning in a texture target: this clockwise quad is
  // culled with clockwise culling.
  Quad culled(*rig, 8, 0, 12, 4, 0xFFFF00FFu);
  // The quad at x 8 to 11 is dropped, so word(9, 1) below still holds the target's clear colour.
  int32_t cullClockwise = CULL_CW;
  rig->Command(GC_SetCullMode, &cullClockwise);
  rig->Command(GC_DrawIndexedListNow, &culled.mesh);
  rig->Command(GC_EndRenderToTexture);
  rig->Command(GC_EndFrame);
  // The back buffer kept its clear colour.
  EXPECT_TRUE(ColourNear(rig.Pixel(1, 1), 0x0000AA, 0));

  rig->Command(GC_SaveTextureImage, &image);
  const std::string bytes = ReadWholeFile(name);
  // An 18-byte TGA header followed by 16 x 8 pixels of 4 bytes each.
  ASSERT_EQ(bytes.size(), 18u + 16u * 8u * 4u);
  // Byte 17 is the TGA image descriptor; here it holds 0, and the file's first row is texture row
  // 0.
  EXPECT_EQ(uint8_t(bytes[17]), 0);  // rows as the texture holds them
  auto word = [&](int x, int row) {
    uint32_t w = 0;
    // Pixel (x, row) sits at 18 + (row * 16 + x) * 4; for example, (3, 3) is at byte 18 + 51 * 4 =
    // 222.
    std::memcpy(&w, bytes.data() + 18 + (size_t(row) * 16 + size_t(x)) * 4, 4);
    return w;
  };
  // The quad at the top-left of the target; texture row 0 is the top.
  EXPECT_TRUE(ColourNear(word(0, 0), 0xFFFF00, 0));
  EXPECT_TRUE(ColourNear(word(3, 3), 0xFFFF00, 0));
  EXPECT_TRUE(ColourNear(word(15, 7), 0x2040C0, 0));
  EXPECT_TRUE(ColourNear(word(9, 1), 0x2040C0, 0));
  rig->Command(GC_ReleaseTexture, &target);
  EXPECT_EQ(rig->TexturesInUse(), 0);
}

TEST(GlTexture, EveryCommandNumberRunsOnTheDevice) {
  SKIP_WITHOUT_GL();
  gltest::Rig rig(32, 32);
  // With no data at all, then inside a frame.
  for (int32_t op = -1; op <= 93; ++op) rig->Command(op, nullptr);
  rig->Command(GC_EndFrame);
  rig->Command(GC_BeginFrame);
  // Inside the frame, the frame and present commands are skipped so the frame stays open until the
  // GC_EndFrame below.
  for (int32_t op = 20; op <= 92; ++op)
    if (op != GC_BeginFrame && op != GC_EndFrame && op != GC_Present) rig->Command(op, nullptr);
  rig->Command(GC_EndFrame);
  rig->Command(GC_Present);
  // A vertex shader is made when the driver has vertex programs; a pixel
  // shader never (its handle stays 0 and the stages draw).
  VertexShaderDesc vs;
  vs.vertexFormat = 0x112;
  vs.source = "vs.1.1\nmov oPos, v0\n";
  rig->Command(GC_CreateVertexShader, &vs);
  // Without vertex programs the record is fixed-function, and its handle is the vertex format
  // itself, as in the fallback case of the shader tests.
  if (rig->Device().Properties().vertexPrograms) {
    EXPECT_EQ(vs.kind, VSKIND_ASSEMBLED);
    EXPECT_NE(vs.handle, 0u);
  } else {
    EXPECT_EQ(vs.kind, VSKIND_FIXED);
    EXPECT_EQ(vs.handle, 0x112u);
  }
  PixelShaderDesc ps;
  ps.source = "ps.1.1\ntex t0\nmov r0, t0\n";
  rig->Command(GC_CreatePixelShader, &ps);
  EXPECT_EQ(ps.handle != 0u, rig->Device().Properties().fragmentPrograms);
  rig->Command(GC_DeleteVertexShader, &vs);
  rig->Command(GC_DeletePixelShader, &ps);
  // Deleting the pixel shader leaves its handle at 0.
  EXPECT_EQ(ps.handle, 0u);
}

TEST(GlTexture, CursorQuadIsDrawnAtTheFrameEnd) {
  SKIP_WITHOUT_GL();
  gltest::Rig rig(32, 32);
  // The pixel checks bound the cursor to a 4 x 4 square from (10, 12) through (13, 15).
  rig->SetCursorSize(100);  // 4 pixels
  MaterialDesc cursorMaterial;
  CursorDesc cursor;
  cursor.material = &cursorMaterial;
  cursor.x = 10;
  cursor.y = 12;
  rig->Command(GC_SetCursorMaterial, &cursor);
  rig->Command(GC_SetCursorPosition, &cursor);
  rig->Command(GC_BeginFrame);
  rig->Command(GC_Clear);
  // Nothing is drawn between the clear and the frame end, so the white pixels can only come from
  // the cursor quad that GC_EndFrame draws.
  rig->Command(GC_EndFrame);
  EXPECT_TRUE(ColourNear(rig.Pixel(10, 12), 0xFFFFFF, 0));
  EXPECT_TRUE(ColourNear(rig.Pixel(13, 15), 0xFFFFFF, 0));
  EXPECT_TRUE(ColourNear(rig.Pixel(14, 16), 0x0000AA, 0));
  EXPECT_TRUE(ColourNear(rig.Pixel(9, 11), 0x0000AA, 0));
}
