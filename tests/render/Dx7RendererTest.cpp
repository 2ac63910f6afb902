// The DirectX 7 build's renderer on the OpenGL device: initialisation on a
// hidden window, the commands it does nothing for, a cleared frame and a lit
// triangle read back, and where it differs from the other device renderer
// (display modes, capabilities, cube textures, picture halving, one texture
// stage, compare functions, videos).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/gl/DirectXGraphic.h"
#include "render/picture/TgaCodec.h"
#include "tests/core/ScratchDir.h"
#include "tests/render/GlTestSupport.h"

using gltest::ColourNear;
using gltest::LitVertex;

namespace {

// A DirectX 7 renderer on its own hidden window, initialised windowed.
struct Dx7Rig {
  gltest::Window window;
  std::unique_ptr<DirectXGraphic> renderer;
  explicit Dx7Rig(int32_t w = 64, int32_t h = 48)
      : window(w, h), renderer(std::make_unique<DirectXGraphic>(16, 0, DeviceProfile::DirectX7())) {
    renderer->SetCursorSize(0);
    initResult = renderer->Init(0, 0, window.handle, 16, 0, 16, 0, 1, w, h, 0);
  }
  DirectXGraphic& operator*() { return *renderer; }
  DirectXGraphic* operator->() { return renderer.get(); }
  uint32_t Pixel(int32_t x, int32_t y) {
    uint32_t p = 0;
    renderer->ReadBackBuffer(x, y, 1, 1, &p);
    return p;
  }
  int32_t initResult = 0;
};

void Link(std::vector<GraphicCommand>& chain) {
  for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].next = &chain[i + 1];
}

std::string WritePicture(ScratchDir& dir, const char* name, int w, int h, const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  EncodeTga(words.data(), w, h, 0, false, bytes);
  const std::string path = dir / name;
  WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

}  // namespace

TEST(Dx7Renderer, IgnoredOpsAreExactlyTheFeaturesItLacks) {
  const std::vector<int32_t> ignored = {7, 8, 9, 11, 13, 16, 17, 23, 24, 28, 29, 42, 63, 64, 65, 66, 67,
                                        68, 69, 70, 71, 72, 73, 74, 75, 87, 88};
  for (int32_t op = 0; op <= 93; ++op) {
    const bool expected = std::find(ignored.begin(), ignored.end(), op) != ignored.end();
    EXPECT_EQ(DeviceProfile::DirectX7().Ignores(op), expected) << "op " << op;
  }
}

TEST(Dx7Renderer, DisplayModesOffer640x480In16BitsOnAnyDisplay) {
  const struct {
    std::vector<gl::DisplayMode> modes;
    uint32_t mask;
  } cases[] = {
      {{{640, 480, 2}, {800, 600, 2}}, MODE_640x480},
      {{{800, 600, 4}, {640, 480, 4}, {1600, 1200, 4}}, MODE_640x480},
      {{{800, 600, 2}, {1024, 768, 4}}, MODE_640x480},  // shown in a window or scaled
      {{{0, 0, 0}}, MODE_640x480},  // a display that takes any size
      {{}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceProfile::DirectX7().displayModeMask(c.modes), c.mask);
}

TEST(Dx7Renderer, CannotDrawIntoTexturesWhereTheGameRendererCan) {
  const DirectXGraphic dx7(8, 0, DeviceProfile::DirectX7());
  const DirectXGraphic game(8, 0, DeviceProfile::Game());
  EXPECT_FALSE(dx7.DrawsIntoTextures());
  EXPECT_TRUE(game.DrawsIntoTextures());
}

TEST(Dx7Renderer, InitialisesHeadlessWithItsOwnCapabilities) {
  SKIP_WITHOUT_GL();
  Dx7Rig rig;
  ASSERT_EQ(rig.initResult, 1);
  ASSERT_TRUE(rig->HasDevice());
  EXPECT_FALSE(rig->FullScreen());
  EXPECT_EQ(rig->GetVertexSize(kVertexFormat3D), 0);
  EXPECT_GE(rig->GetAdapterCount(), 1);

  const DeviceCaps& caps = rig->OwnCaps();
  EXPECT_EQ(caps.textureFormats, TEXFMT_ARGB8888 | TEXFMT_RGB565 | TEXFMT_ARGB1555 | TEXFMT_ARGB4444);
  EXPECT_EQ(caps.textureFeatures & kFeatureCubeTextures, 0);
  EXPECT_EQ(caps.textureFeatures & kFeatureAnisotropicFilter, 0);
  EXPECT_EQ(caps.anisotropy, 0);
  EXPECT_EQ(caps.renderTarget16, 0);

  DeviceInfo info;
  rig->GetDeviceInfo(&info);
  const std::string name = info.deviceName;
  EXPECT_TRUE(name == "DX7 HAL" || name == "DX7 TnL HAL") << name;
  const std::string description = info.description;
  EXPECT_NE(description.find(name == "DX7 HAL" ? " HAL" : " TnL HAL"), std::string::npos);
  EXPECT_EQ(info.displayModes & ~MODE_640x480, 0u);

  // Without a window: refused, and a later Init still works.
  DirectXGraphic lonely(8, 0, DeviceProfile::DirectX7());
  EXPECT_EQ(lonely.Init(0, 0, nullptr, 16, 0, 16, 0, 1, 64, 48, 0), 0);
  EXPECT_FALSE(lonely.HasDevice());
}

TEST(Dx7Renderer, IgnoredOpsLeaveNoDeviceCalls) {
  SKIP_WITHOUT_GL();
  Dx7Rig rig;
  ASSERT_TRUE(rig->HasDevice());
  // Records zeroed and large enough for any command's data.
  std::vector<uint64_t> scratch(4096, 0);
  MeshBuffer mesh;
  ASSERT_TRUE(mesh.AllocateVertices(3, 24));
  ASSERT_TRUE(mesh.AllocateIndices(1));
  VertexShaderDesc shader;
  shader.vertexFormat = kVertexFormat3D;
  shader.source = "vs.1.1\nmov oPos, v0\n";
  const uint64_t before = rig->Device().StateCalls();
  for (int32_t op = 1; op <= 92; ++op) {
    if (!DeviceProfile::DirectX7().Ignores(op)) continue;
    void* data = scratch.data();
    if (op >= GC_UploadVertices && op <= GC_ReleaseIndexedMesh2) data = &mesh;
    if (op == GC_CreateVertexShader || op == GC_DeleteVertexShader) data = &shader;
    rig->Command(op, data);
  }
  EXPECT_EQ(rig->Device().StateCalls(), before);
  EXPECT_EQ(mesh.slot, -1);          // never in device buffers
  EXPECT_EQ(shader.handle, 0u);      // no shader made
  for (uint64_t word : scratch) ASSERT_EQ(word, 0u);

  // A video counts as ended at once.
  VideoRequest video;
  rig->Command(GC_IsVideoEnded, &video);
  EXPECT_EQ(video.ended, 1);
}

TEST(Dx7Renderer, ClearedFrameAndLitTriangleReadBackAsTheOtherRenderer) {
  SKIP_WITHOUT_GL();
  Dx7Rig rig(64, 48);
  ASSERT_TRUE(rig->HasDevice());
  Matrix4 identity;
  ClearValues clear;
  clear.colour = 0xFF336699u;
  rig->Command(GC_SetClearValues, &clear);
  rig->Command(GC_BeginFrame);
  EXPECT_TRUE(rig->FrameOpen());
  rig->Command(GC_Clear);
  EXPECT_TRUE(ColourNear(rig.Pixel(5, 5), 0x336699, 8));  // 16-bit back buffer

  clear.colour = 0xFF000000u;
  rig->Command(GC_SetClearValues, &clear);
  rig->Command(GC_Clear);
  LightSet set;
  set.count = 1;
  Light& sun = set.lights[0];
  sun.type = LIGHT_DIRECTIONAL;
  sun.direction[2] = 1.0f;
  sun.diffuse[0] = 0.5f, sun.diffuse[1] = 0.25f, sun.diffuse[2] = 1.0f;
  sun.ambient[0] = sun.ambient[1] = sun.ambient[2] = 0.1f;
  LightSelection lights;
  lights.set = &set;
  lights.on[0] = 1;
  MaterialDesc material;
  VertexShaderDesc shader;
  shader.vertexFormat = gltest::kLitFormat;
  MeshBuffer triangle;
  triangle.vertexShader = &shader;
  ASSERT_TRUE(triangle.AllocateVertices(3, sizeof(LitVertex)));
  ASSERT_TRUE(triangle.AllocateIndices(1));
  const LitVertex v[3] = {{-0.5f, -0.5f, 0.5f, 0, 0, -1, 0xFF204060u, 0, 0},
                          {0.0f, 0.5f, 0.5f, 0, 0, -1, 0xFF204060u, 0, 0},
                          {0.5f, -0.5f, 0.5f, 0, 0, -1, 0xFF204060u, 0, 0}};
  std::memcpy(triangle.vertices, v, sizeof v);
  const uint16_t idx[3] = {0, 1, 2};
  std::memcpy(triangle.indices, idx, sizeof idx);
  std::vector<GraphicCommand> chain = {{GC_LoadWorldMatrix, &identity, nullptr},
                                       {GC_SetViewMatrix, &identity, nullptr},
                                       {GC_SetProjectionMatrix, &identity, nullptr},
                                       // uploads do nothing: the mesh is drawn from memory
                                       {GC_UploadIndexedMesh, &triangle, nullptr},
                                       {GC_SetLights, &lights, nullptr},
                                       {GC_SetMaterial, &material, nullptr},
                                       {GC_DrawIndexedList, &triangle, nullptr}};
  Link(chain);
  rig->Execute(chain.data());
  EXPECT_EQ(triangle.slot, -1);
  EXPECT_TRUE(ColourNear(rig.Pixel(32, 24), 0x9959FF, 8));
  EXPECT_TRUE(ColourNear(rig.Pixel(2, 2), 0x000000, 0));
  rig->Command(GC_EndFrame);
  EXPECT_FALSE(rig->FrameOpen());
  rig->Command(GC_Present);
}

TEST(Dx7Renderer, TexturesAreMadePlainFromHalvedPictures) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  Dx7Rig rig(16, 16);
  ASSERT_TRUE(rig->HasDevice());
  // 256 x 256: the left half red, the right half blue.
  std::vector<uint32_t> words(256 * 256);
  for (size_t i = 0; i < words.size(); ++i) words[i] = (i % 256) < 128 ? 0xFFFF0000u : 0xFF0000FFu;
  const std::string big = WritePicture(dir, "big.tga", 256, 256, words);
  const char* names[] = {big.c_str()};

  // Made at 64 x 64 (skip 2); the staging picture was halved twice each way
  // before loading, so its first row now holds 32 red then 32 blue pixels.
  TextureDesc texture;
  texture.SetNames(names, 1);
  texture.SetMipSkip(2);
  texture.flags |= TEXFLAG_CUBE;
  texture.format = TEXFMT_DXT5;  // not made here: 32-bit ARGB
  rig->Command(GC_LoadTexture, &texture);
  ASSERT_NE(texture.slot, -1);
  EXPECT_EQ(texture.flags & TEXFLAG_CUBE, 0u);
  EXPECT_FALSE(rig->Device().IsCube(rig->TextureOfSlot(texture.slot)));
  EXPECT_EQ(texture.deviceWidth, 64);
  EXPECT_EQ(texture.deviceHeight, 64);
  EXPECT_EQ(texture.format, TEXFMT_ARGB8888);
  EXPECT_EQ(texture.flags & TEXFLAG_BUILD_MIPS, 0u);  // one level asked, one made
  ASSERT_NE(texture.pixels, nullptr);
  EXPECT_GT((texture.pixels[31] >> 16) & 0xFF, 0xF0u);
  EXPECT_EQ(texture.pixels[31] & 0xFF, 0u);
  EXPECT_GT(texture.pixels[32] & 0xFF, 0xF0u);
  EXPECT_EQ((texture.pixels[32] >> 16) & 0xFF, 0u);
  int32_t w = 0, h = 0;
  std::vector<uint32_t> made;
  ASSERT_TRUE(rig->Device().ReadTexture(rig->TextureOfSlot(texture.slot), &w, &h, &made));
  EXPECT_EQ(w, 64);
  EXPECT_TRUE(ColourNear(made[0], 0xFC0000, 4));
  EXPECT_TRUE(ColourNear(made[63], 0x0000FC, 4));

  // With the mip flag the levels are made, and the flag stays.
  TextureDesc mipped;
  mipped.SetNames(names, 1);
  mipped.flags |= TEXFLAG_BUILD_MIPS;
  rig->Command(GC_LoadTexture, &mipped);
  ASSERT_NE(mipped.slot, -1);
  EXPECT_GT(mipped.mipCount, 1);
  EXPECT_NE(mipped.flags & TEXFLAG_BUILD_MIPS, 0u);

  EXPECT_EQ(rig->TexturesInUse(), 2);
  rig->Command(GC_ReleaseTexture, &texture);
  EXPECT_EQ(texture.slot, -1);
  EXPECT_EQ(rig->TexturesInUse(), 1);
}

TEST(Dx7Renderer, DifferencesFromTheOtherDeviceRenderer) {
  SKIP_WITHOUT_GL();
  Dx7Rig rig;
  ASSERT_TRUE(rig->HasDevice());
  gl::Device& d = rig->Device();

  // Each row: a command that the other renderer sends to its device and this
  // one does not (first run), and whether a changed second run is sent.
  MaterialDesc twoStages;
  twoStages.stageCount = 2;
  twoStages.stages[1].targetStage = 1;
  MaterialDesc secondChanged = twoStages;
  secondChanged.stages[1].colourFlags = STAGEOP_ADD | STAGEARG_TEXTURE | STAGEARG_CURRENT;
  secondChanged.stages[1].samplerFlags ^= SAMPLER_WRAP_U;
  rig->Command(GC_SetMaterial, &twoStages);

  ZModeDesc always;
  always.apply = ZAPPLY_COMPARE;
  always.compare = ZCMP_ALWAYS;
  ZModeDesc never = always;
  never.compare = ZCMP_NEVER;
  ZModeDesc less = always;
  less.compare = ZCMP_LESS;

  TextureStageDesc aimedAtSecond = twoStages.stages[1];
  aimedAtSecond.colourFlags = STAGEOP_MODULATE2X | STAGEARG_TEXTURE | STAGEARG_CURRENT;

  const struct {
    const char* what;
    int32_t op;
    void* data;
    bool sent;
  } cases[] = {
      {"material whose second stage aims at stage 1", GC_SetMaterial, &secondChanged, false},
      {"material stage aimed at stage 1", GC_SetMaterialStages, &aimedAtSecond, false},
      {"depth compare always", GC_SetZMode, &always, false},
      {"depth compare never", GC_SetZMode, &never, false},
      {"depth compare less", GC_SetZMode, &less, true},
  };
  for (const auto& c : cases) {
    const uint64_t before = d.StateCalls();
    rig->Command(c.op, c.data);
    EXPECT_EQ(d.StateCalls() != before, c.sent) << c.what;
  }
}

TEST(Dx7Renderer, NestedChainsAreFilteredAndTheFrameBracketHoldsTheSemaphore) {
  SKIP_WITHOUT_GL();
  ScratchDir dir;
  Dx7Rig rig(16, 16);
  ASSERT_TRUE(rig->HasDevice());
  // A nested chain: its ignored op sends nothing, its video query answers at once.
  VideoRequest video;
  TextureDesc target;
  std::vector<GraphicCommand> inner = {{GC_BeginRenderToTexture, &target, nullptr},
                                       {GC_IsVideoEnded, &video, nullptr},
                                       {GC_GetFillMode, nullptr, nullptr}};
  Link(inner);
  int32_t fill = 0;
  inner[2].data = &fill;
  const uint64_t before = rig->Device().StateCalls();
  rig->Command(GC_Call, inner.data());
  EXPECT_EQ(rig->Device().StateCalls(), before);
  EXPECT_EQ(video.ended, 1);
  EXPECT_EQ(fill, 1);

  // A texture released inside the frame does not wait for the semaphore the
  // frame holds; the next frame can begin after the end.
  const std::string file = WritePicture(dir, "a.tga", 8, 8, std::vector<uint32_t>(64, 0xFFFFFFFFu));
  const char* names[] = {file.c_str()};
  TextureDesc texture;
  texture.SetNames(names, 1);
  rig->Command(GC_LoadTexture, &texture);
  ASSERT_NE(texture.slot, -1);
  rig->Command(GC_BeginFrame);
  rig->Command(GC_ReleaseTexture, &texture);
  rig->Command(GC_EndFrame);
  rig->Command(GC_BeginFrame);
  EXPECT_TRUE(rig->FrameOpen());
  rig->Command(GC_EndFrame);
  EXPECT_EQ(rig->TexturesInUse(), 0);

  // A second Init keeps the device and gives a fresh semaphore.
  EXPECT_EQ(rig->Init(0, 0, rig.window.handle, 16, 0, 16, 0, 1, 16, 16, 0), 1);
  rig->Command(GC_BeginFrame);
  EXPECT_TRUE(rig->FrameOpen());
  rig->Command(GC_EndFrame);
}
