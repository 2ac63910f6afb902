// Command chains executed on the OpenGL renderer and read back from its back
// buffer: a lit triangle with a material and a light, culling by winding,
// fog on and off, texture stages (modulate, texture factor, row order),
// screen quads on whole pixels, depth, blending, upload runs, state caches
// and screenshots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/picture/TgaCodec.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/GlTestSupport.h"

using gltest::ColourNear;
using gltest::LitVertex;
using gltest::PlainVertex;

namespace {

void Link(std::vector<GraphicCommand>& chain) {
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].next = &chain[i + 1];
}

// A renderer with identity matrices, the whole back buffer as viewport and a
// black clear; meshes are made from vertex lists.
struct GlCommandTest : testing::Test {
  std::unique_ptr<gltest::Rig> rig;
  Matrix4 identity;
  VertexShaderDesc litShader, plainShader, screenShader;
  std::vector<std::unique_ptr<MeshBuffer>> meshes;

  void SetUp() override {
    SKIP_WITHOUT_GL();
    rig = std::make_unique<gltest::Rig>(64, 48);
    ASSERT_TRUE((*rig)->HasDevice());
    litShader.vertexFormat = gltest::kLitFormat;
    plainShader.vertexFormat = kVertexFormat3D;
    screenShader.vertexFormat = kVertexFormatScreen;
    for (VertexShaderDesc* s : {&litShader, &plainShader, &screenShader}) R().Command(GC_CreateVertexShader, s);
    R().Command(GC_LoadWorldMatrix, &identity);
    R().Command(GC_SetViewMatrix, &identity);
    R().Command(GC_SetProjectionMatrix, &identity);
    ClearValues black;
    black.colour = 0xFF000000u;
    R().Command(GC_SetClearValues, &black);
    R().Command(GC_BeginFrame);
    R().Command(GC_Clear);
  }
  void TearDown() override {
    if (rig) R().Command(GC_EndFrame);
  }
  DirectXGraphic& R() { return **rig; }
  uint32_t Pixel(int32_t x, int32_t y) { return rig->Pixel(x, y); }

  template <typename V>
  MeshBuffer& Mesh(VertexShaderDesc& shader, const std::vector<V>& vertices, std::vector<uint16_t> indices = {}) {
    meshes.push_back(std::make_unique<MeshBuffer>());
    MeshBuffer& m = *meshes.back();
    m.vertexShader = &shader;
    EXPECT_TRUE(m.AllocateVertices(int32_t(vertices.size()), int32_t(sizeof(V))));
    std::memcpy(m.vertices, vertices.data(), vertices.size() * sizeof(V));
    if (indices.empty())
      for (size_t i = 0; i < vertices.size(); ++i) indices.push_back(uint16_t(i));
    EXPECT_TRUE(m.AllocateIndices(int32_t(indices.size() / 3)));
    std::memcpy(m.indices, indices.data(), indices.size() * sizeof(uint16_t));
    return m;
  }
  // A triangle round the middle of the viewport, clockwise on the screen.
  MeshBuffer& PlainTriangle(uint32_t colour, float z = 0.5f) {
    return Mesh<PlainVertex>(plainShader, {{-0.5f, -0.5f, z, colour, 0, 1},
                                           {0.0f, 0.5f, z, colour, 0.5f, 0},
                                           {0.5f, -0.5f, z, colour, 1, 1}});
  }
  // A screen quad over the pixels x0..x1-1, y0..y1-1, with v = 0 at the top.
  MeshBuffer& ScreenQuad(int x0, int y0, int x1, int y1, uint32_t colour) {
    const float l = float(x0) - 0.5f, r = float(x1) - 0.5f, t = float(y0) - 0.5f, b = float(y1) - 0.5f;
    return Mesh<ScreenVertex>(screenShader, {{l, t, 0.5f, 1, colour, 0, 0},
                                             {r, t, 0.5f, 1, colour, 1, 0},
                                             {l, b, 0.5f, 1, colour, 0, 1},
                                             {r, b, 0.5f, 1, colour, 1, 1}},
                              {0, 1, 2, 2, 1, 3});
  }
  void Draw(MeshBuffer& mesh) { R().Command(GC_DrawIndexedListNow, &mesh); }
};

// A 32-bit TGA of width x height words (bottom row first) in a scratch folder.
std::string WritePicture(ScratchDir& dir, const char* name, int w, int h, const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  EncodeTga(words.data(), w, h, 0, false, bytes);
  const std::string path = dir / name;
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

}  // namespace

TEST_F(GlCommandTest, LitTriangleTakesTheLightNotItsVertexColour) {
  LightSet set;
  set.count = 1;
  Light& sun = set.lights[0];
  sun.type = LIGHT_DIRECTIONAL;
  sun.direction[2] = 1.0f;  // into the screen, onto a face whose normal looks back
  sun.diffuse[0] = 0.5f, sun.diffuse[1] = 0.25f, sun.diffuse[2] = 1.0f;
  sun.ambient[0] = sun.ambient[1] = sun.ambient[2] = 0.1f;
  LightSelection lights;
  lights.set = &set;
  lights.on[0] = 1;
  MaterialDesc material;  // no stage used, opaque, counter-clockwise culling
  const uint32_t vertexColour = 0xFF204060u;
  MeshBuffer& triangle = Mesh<LitVertex>(litShader, {{-0.5f, -0.5f, 0.5f, 0, 0, -1, vertexColour, 0, 0},
                                                     {0.0f, 0.5f, 0.5f, 0, 0, -1, vertexColour, 0, 0},
                                                     {0.5f, -0.5f, 0.5f, 0, 0, -1, vertexColour, 0, 0}});
  std::vector<GraphicCommand> chain = {{GC_SetLights, &lights, nullptr},
                                       {GC_SetMaterial, &material, nullptr},
                                       {GC_DrawIndexedList, &triangle, nullptr}};
  Link(chain);
  R().Execute(chain.data());
  // ambient 0.1 + diffuse x (N . L = 1), white device material.
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0x9959FF));
  EXPECT_TRUE(ColourNear(Pixel(2, 2), 0x000000, 0));

  // Lights off: the vertex colour.
  R().Command(GC_SetLights, nullptr);
  R().Command(GC_Clear);
  Draw(triangle);
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0x204060));

  // A light turned away leaves the ambient part.
  sun.direction[2] = -1.0f;
  set.id = 0;  // a changed set is defined again under a new number
  R().Command(GC_SetLights, &lights);
  R().Command(GC_Clear);
  Draw(triangle);
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0x1A1A1A));
}

TEST_F(GlCommandTest, CullingFollowsTheWindingOnTheScreen) {
  MeshBuffer& clockwise = PlainTriangle(0xFFFFFFFFu);
  const struct {
    int32_t cull;
    bool shown;
  } cases[] = {{CULL_CCW, true}, {CULL_CW, false}, {CULL_NONE, true}};
  for (const auto& c : cases) {
    int32_t cull = c.cull;
    R().Command(GC_SetCullMode, &cull);
    R().Command(GC_Clear);
    Draw(clockwise);
    EXPECT_EQ(Pixel(32, 24) & 0xFFFFFF, c.shown ? 0xFFFFFFu : 0u) << "cull mode " << c.cull;
  }
}

TEST_F(GlCommandTest, FogMixesItsColourByDepth) {
  MeshBuffer& triangle = PlainTriangle(0xFFFFFFFFu);  // at depth 0.5
  FogDesc fog;
  fog.colour = 0xFFFF0000u;
  fog.mode = FOGMODE_LINEAR | FOGMODE_PIXEL;
  fog.start = 0.0f;
  fog.end = 1.0f;
  R().Command(GC_SetFog, &fog);
  R().Command(GC_FogOn);
  Draw(triangle);
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0xFF8080));  // halfway: half fog colour

  R().Command(GC_FogOff);
  R().Command(GC_Clear);
  Draw(triangle);
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0xFFFFFF));

  FogDesc exponential = fog;
  exponential.mode = FOGMODE_EXPONENTIAL | FOGMODE_VERTEX;
  exponential.density = 1.0f;
  R().Command(GC_SetFog, &exponential);
  R().Command(GC_FogOn);
  R().Command(GC_Clear);
  Draw(triangle);
  const int kept = int(std::lround(255.0 * std::exp(-0.5)));
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0xFF0000u | uint32_t(kept) << 8 | uint32_t(kept)));
}

TEST_F(GlCommandTest, TextureStagesModulateSelectAndKeepRowOrder) {
  ScratchDir dir;
  const std::string flat = WritePicture(dir, "flat.tga", 2, 2, std::vector<uint32_t>(4, 0xFF80C040u));
  // Row 0 (the file's bottom row) red, row 1 blue.
  const std::string rows = WritePicture(dir, "rows.tga", 1, 2, {0xFFFF0000u, 0xFF0000FFu});
  TextureDesc flatTexture, rowTexture;
  const char* flatName[] = {flat.c_str()};
  const char* rowName[] = {rows.c_str()};
  flatTexture.SetNames(flatName, 1);
  rowTexture.SetNames(rowName, 1);
  R().Command(GC_EndFrame);  // texture loads go outside the frame
  R().Command(GC_LoadTexture, &flatTexture);
  R().Command(GC_LoadTexture, &rowTexture);
  R().Command(GC_BeginFrame);
  ASSERT_NE(flatTexture.slot, -1);
  EXPECT_EQ(flatTexture.deviceWidth, 2);
  EXPECT_EQ(flatTexture.format, TEXFMT_ARGB8888);

  MaterialDesc modulate;
  modulate.stageCount = 1;
  modulate.stages[0].colourFlags = STAGEARG_TEXTURE | STAGEARG_DIFFUSE | STAGEOP_MODULATE;
  modulate.stages[0].texture = &flatTexture.slot;
  R().Command(GC_SetMaterial, &modulate);
  MeshBuffer& quad = ScreenQuad(10, 10, 20, 20, 0xFF8080FFu);
  Draw(quad);
  EXPECT_TRUE(ColourNear(Pixel(10, 10), 0x406040));  // 0x80C040 x 0x8080FF
  EXPECT_TRUE(ColourNear(Pixel(19, 19), 0x406040));
  // The quad covers whole pixels and no more.
  EXPECT_EQ(Pixel(9, 10) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixel(10, 9) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixel(20, 19) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixel(19, 20) & 0xFFFFFF, 0u);

  // Select the texture factor.
  MaterialDesc factor = modulate;
  factor.stages[0].colourFlags = STAGEARG_FACTOR | STAGEOP_SELECT;
  factor.textureFactor = 0xFF123456u;
  R().Command(GC_SetMaterial, &factor);
  Draw(quad);
  EXPECT_TRUE(ColourNear(Pixel(15, 15), 0x123456));

  // Without a stage in use the vertex colour shows.
  MaterialDesc none;
  R().Command(GC_SetMaterial, &none);
  Draw(quad);
  EXPECT_TRUE(ColourNear(Pixel(15, 15), 0x8080FF));

  // Texture row 0 is at v = 0, the top of the quad.
  MaterialDesc rowsMaterial;
  rowsMaterial.stageCount = 1;
  rowsMaterial.stages[0].texture = &rowTexture.slot;  // select the texture, point sampling
  R().Command(GC_SetMaterial, &rowsMaterial);
  MeshBuffer& tall = ScreenQuad(30, 10, 40, 30, 0xFFFFFFFFu);
  Draw(tall);
  EXPECT_TRUE(ColourNear(Pixel(35, 11), 0xFF0000));
  EXPECT_TRUE(ColourNear(Pixel(35, 28), 0x0000FF));

  R().Command(GC_EndFrame);
  R().Command(GC_ReleaseTexture, &flatTexture);
  R().Command(GC_ReleaseTexture, &rowTexture);
  R().Command(GC_BeginFrame);
  EXPECT_EQ(R().TexturesInUse(), 0);
}

TEST_F(GlCommandTest, DepthAndBlendingFollowTheMaterial) {
  MeshBuffer& nearRed = PlainTriangle(0xFFFF0000u, 0.3f);
  MeshBuffer& farBlue = PlainTriangle(0xFF0000FFu, 0.7f);
  MaterialDesc depth;
  depth.depth.mode = ZMODE_TEST_WRITE;
  depth.depth.compare = ZCMP_LESS_EQUAL;
  R().Command(GC_SetMaterial, &depth);
  Draw(nearRed);
  Draw(farBlue);
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0xFF0000, 0));
  MaterialDesc noDepth;  // depth buffer off
  R().Command(GC_SetMaterial, &noDepth);
  Draw(farBlue);
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0x0000FF, 0));

  // Half-transparent white over the blue.
  MaterialDesc alpha;
  alpha.blendMode = BLEND_ALPHA;
  R().Command(GC_SetMaterial, &alpha);
  Draw(PlainTriangle(0x80FFFFFFu));
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0x8080FF));
  // Additive.
  MaterialDesc add;
  add.blendMode = BLEND_ADD;
  R().Command(GC_SetMaterial, &add);
  Draw(PlainTriangle(0xFF400000u));
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0xC080FF));
}

TEST_F(GlCommandTest, RepeatedStatesSendTheDeviceNothing) {
  gl::Device& device = R().Device();
  auto sent = [&](auto&& run) {
    const uint64_t before = device.StateCalls();
    run();
    return device.StateCalls() - before;
  };
  MaterialDesc material;
  material.blendMode = BLEND_ALPHA;
  material.cullMode = CULL_NONE;
  material.stageCount = 1;
  material.stages[0].samplerFlags = SAMPLER_FILTER | SAMPLER_WRAP_U;
  EXPECT_GT(sent([&] { R().Command(GC_SetMaterial, &material); }), 0u);
  EXPECT_EQ(sent([&] { R().Command(GC_SetMaterial, &material); }), 0u);

  // Z mode 2 after 1 changes the depth write only; a compare alone changes
  // only the compare.
  ZModeDesc z;
  z.mode = ZMODE_TEST_WRITE;
  R().Command(GC_SetZMode, &z);
  z.mode = ZMODE_TEST_ONLY;
  EXPECT_EQ(sent([&] { R().Command(GC_SetZMode, &z); }), 1u);
  z.apply = ZAPPLY_COMPARE;
  z.mode = ZMODE_OFF;
  z.compare = ZCMP_GREATER;
  EXPECT_EQ(sent([&] { R().Command(GC_SetZMode, &z); }), 1u);

  // Fog: the same record again, or a density change under a linear formula.
  FogDesc fog;
  fog.start = 2.0f;
  R().Command(GC_SetFog, &fog);
  EXPECT_EQ(sent([&] { R().Command(GC_SetFog, &fog); }), 0u);
  fog.density = 0.9f;
  EXPECT_EQ(sent([&] { R().Command(GC_SetFog, &fog); }), 0u);
  fog.end = 300.0f;
  EXPECT_EQ(sent([&] { R().Command(GC_SetFog, &fog); }), 1u);

  // Lights: a set defined again sends nothing; two lights after four
  // switch the last two off.
  LightSet four;
  four.count = 4;
  for (Light& l : four.lights) l.type = LIGHT_POINT;
  LightSelection all{&four, {1, 1, 1, 1}};
  R().Command(GC_SetLights, &all);
  EXPECT_EQ(sent([&] { R().Command(GC_DefineLights, &all); }), 0u);
  LightSet two;
  two.count = 2;
  LightSelection pair{&two, {1, 1, 0, 0}};
  // Two lights defined, none switched (both stay on), lights 3 and 4 off.
  EXPECT_EQ(sent([&] { R().Command(GC_SetLights, &pair); }), 4u);
  EXPECT_EQ(sent([&] { R().Command(GC_SetLights, &pair); }), 0u);

  // Texture stage combiners (op 52): only what changed.
  TextureStageDesc stage = material.stages[0];
  stage.stageSlot = 0;
  EXPECT_EQ(sent([&] { R().Command(GC_SetTextureStages, &stage); }), 0u);
  stage.alphaFlags = STAGEARG_DIFFUSE | STAGEOP_SELECT;
  EXPECT_EQ(sent([&] { R().Command(GC_SetTextureStages, &stage); }), 1u);
}

TEST_F(GlCommandTest, MeshRunsShareOneBufferAndDrawByBaseVertex) {
  const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  MeshBuffer* run[3];
  for (int k = 0; k < 3; ++k) {
    std::vector<PlainVertex> v(10, PlainVertex{0, 0, 0.5f, colours[k], 0, 0});
    v[0] = {-0.5f, -0.5f, 0.5f, colours[k], 0, 0};
    v[1] = {0.0f, 0.5f, 0.5f, colours[k], 0, 0};
    v[2] = {0.5f, -0.5f, 0.5f, colours[k], 0, 0};
    run[k] = &Mesh<PlainVertex>(plainShader, v, {0, 1, 2});
    run[k]->bufferFlags = MESHFLAG_DEVICE_BUFFER;
    run[k]->batchVertexCount = 30 - 10 * k;
    run[k]->batchIndexCount = 9 - 3 * k;
  }
  R().Command(GC_EndFrame);
  for (MeshBuffer* m : run) R().Command(GC_UploadIndexedMesh, m);
  R().Command(GC_BeginFrame);
  EXPECT_EQ(R().BuffersInUse(), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(run[k]->slot, run[0]->slot);
    EXPECT_EQ(run[k]->baseVertex, 10 * k);
    EXPECT_EQ(run[k]->firstIndex, 3 * k);
    Draw(*run[k]);
    EXPECT_TRUE(ColourNear(Pixel(32, 24), colours[k] & 0xFFFFFF, 0)) << "mesh " << k;
  }
  // Releasing one mesh of the run releases the run.
  R().Command(GC_ReleaseIndexedMesh, run[1]);
  EXPECT_EQ(run[1]->slot, -1);
  EXPECT_EQ(R().BuffersInUse(), 0);

  // A mesh without the device flag is drawn from memory; a bad index is refused.
  MeshBuffer& memory = PlainTriangle(0xFFFFFF00u);
  R().Command(GC_UploadIndexedMesh, &memory);
  EXPECT_EQ(memory.slot, -1);
  Draw(memory);
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0xFFFF00, 0));
  memory.indices[1] = 7;
  R().Command(GC_Clear);
  Draw(memory);
  EXPECT_EQ(Pixel(32, 24) & 0xFFFFFF, 0u);
}

TEST_F(GlCommandTest, TransparentMeshInADeviceBufferIsDrawnFarthestFaceFirst) {
  // Face 0 near and red, face 1 far and blue, over each other; no depth test.
  MeshBuffer& mesh = Mesh<PlainVertex>(plainShader, {{-0.5f, -0.5f, 0.2f, 0xFFFF0000u, 0, 0},
                                                     {0.0f, 0.5f, 0.2f, 0xFFFF0000u, 0, 0},
                                                     {0.5f, -0.5f, 0.2f, 0xFFFF0000u, 0, 0},
                                                     {-0.5f, -0.5f, 0.8f, 0xFF0000FFu, 0, 0},
                                                     {0.0f, 0.5f, 0.8f, 0xFF0000FFu, 0, 0},
                                                     {0.5f, -0.5f, 0.8f, 0xFF0000FFu, 0, 0}});
  MeshFace faces[2];
  MeshFace* order[2] = {&faces[0], &faces[1]};
  faces[0].centre[2] = 0.2f;
  faces[0].faceNumber = 0;
  faces[1].centre[2] = 0.8f;
  faces[1].faceNumber = 1;
  mesh.faces = order;
  mesh.bufferFlags = MESHFLAG_DEVICE_BUFFER | MESHFLAG_TRANSPARENT;
  R().Command(GC_EndFrame);
  R().Command(GC_UploadIndexedMesh, &mesh);
  R().Command(GC_BeginFrame);
  ASSERT_NE(mesh.slot, -1);
  MaterialDesc material;
  material.blendMode = BLEND_ALPHA;
  R().Command(GC_SetMaterial, &material);
  R().Command(GC_DrawIndexedList, &mesh);  // queued
  EXPECT_EQ(Pixel(32, 24) & 0xFFFFFF, 0u);
  R().Command(GC_FlushTransparent);
  EXPECT_EQ(mesh.sorted, 1);
  EXPECT_EQ(mesh.faces[0], &faces[1]);  // the far face first
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0xFF0000, 0));
  // Drawn again as it now stands in the buffer: the near face last.
  R().Command(GC_Clear);
  Draw(mesh);
  EXPECT_TRUE(ColourNear(Pixel(32, 24), 0xFF0000, 0));
  mesh.faces = nullptr;
}

TEST_F(GlCommandTest, ScreenshotIsWrittenTopDown) {
  ScratchDir dir;
  ClearValues grey;
  grey.colour = 0xFF404040u;
  R().Command(GC_SetClearValues, &grey);
  R().Command(GC_Clear);
  MaterialDesc none;
  R().Command(GC_SetMaterial, &none);
  Draw(ScreenQuad(0, 0, 8, 8, 0xFFFF8000u));  // top-left corner
  const std::string name = dir / "Screenshot1.tga";
  ImageFileDesc image;
  image.fileName = name.c_str();
  R().Command(GC_Screenshot, &image);

  // Top-left origin (descriptor 0x20): the first row written is the top one.
  const std::string bytes = ReadWholeFile(name);
  ASSERT_EQ(bytes.size(), 18u + 64u * 48u * 4u);
  EXPECT_EQ(uint8_t(bytes[16]), 32);
  EXPECT_EQ(uint8_t(bytes[17]), 0x20);
  auto word = [&](int x, int y) {
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + 18 + (size_t(y) * 64 + size_t(x)) * 4, 4);
    return w;
  };
  EXPECT_TRUE(ColourNear(word(0, 0), 0xFF8000, 0));
  EXPECT_TRUE(ColourNear(word(7, 7), 0xFF8000, 0));
  EXPECT_TRUE(ColourNear(word(8, 8), 0x404040, 0));
  EXPECT_TRUE(ColourNear(word(63, 47), 0x404040, 0));
}
